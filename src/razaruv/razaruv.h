/* libRaZaruv: the image codec library. Every image travels as one INFOSTR record: pixel rows,
 * palette, masks and a chain of extra images (SUBIMGBLOCK) for multi-image files.
 * C linkage; the record is allocated and freed by the library. */
#ifndef RAZARUV_H
#define RAZARUV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define RAZARUV_API __attribute__((visibility("default")))
#else
#define RAZARUV_API
#endif

/* Result codes of every load and save entry. */
enum {
    ER_SUCCESS = 0,
    ER_USERBREAK = 1,  /* "Canceled by user." */
    ER_BADIMAGE = 2,   /* "The file is bad image." */
    ER_NONIMAGE = 3,   /* "The file is not image file." */
    ER_MEMORYERR = 4,  /* "Out of system resource." */
    ER_FILERWERR = 5,  /* "File read/write failed." */
    ER_SYSERR = 6,     /* "OS failed." */
    ER_NOTSUPPORT = 7, /* "Not support this command." */
    ER_NSIMGFOR = 8    /* "Not support this file type." */
};

/* Data states of a record. */
enum { SDT_NONE = 0, SDT_INFOED = 1, SDT_COMPLETE = 2 };

/* Row order: the pixel data holds the top row first (0) or the bottom row first (1). */
enum { ORDER_TOPDOWN = 0, ORDER_BOTTOMUP = 1 };

#define RAZARUV_NO_COLORKEY 0xFFFFFFFFu

/* A palette entry as in a DIB colour table. */
typedef struct {
    uint8_t blue, green, red, reserved;
} PALITEM;

typedef struct razaruv_infostr INFOSTR, *LPINFOSTR;
typedef struct razaruv_subimgblock SUBIMGBLOCK, *LPSUBIMGBLOCK;

struct razaruv_infostr {
    uint32_t info0, info1, info2; /* format-specific values, carried by the bridge unchanged */
    uint32_t width;
    uint32_t height;
    uint32_t bitcount;
    uint32_t order; /* ORDER_TOPDOWN or ORDER_BOTTOMUP */
    uint32_t r_mask, g_mask, b_mask, a_mask;
    void** pp_line_addr; /* one pointer per row, entry 0 = top row */
    void* p_bit_data;    /* rows padded to multiples of 4 bytes, in `order` */
    uint32_t pal_count;
    PALITEM palette[256];
    uint32_t imgnumbers;   /* images in the file, main image included */
    LPSUBIMGBLOCK psubimg; /* first extra image, or NULL */
    uint16_t data_state;   /* SDT_* */
    uint8_t reserved[12];
    uint32_t play_number; /* play-order count */
    uint32_t* play_order; /* play-order values (frame numbers) */
    uint32_t info3;
    uint32_t colorkey; /* transparent colour 0x00BBGGRR, or RAZARUV_NO_COLORKEY */
};

struct razaruv_subimgblock {
    uint32_t number; /* 1-based */
    int32_t left, top;
    uint32_t width, height;
    uint32_t bitcount;
    uint32_t order;
    uint32_t frame0, frame1, frame2; /* format-specific: delay, disposal, ... */
    uint32_t r_mask, g_mask, b_mask, a_mask;
    uint32_t colorkey;
    void** pp_line_addr;
    void* p_bit_data;
    uint32_t pal_count;
    PALITEM palette[256];
    LPINFOSTR parents; /* the owning record */
    LPSUBIMGBLOCK prev;
    LPSUBIMGBLOCK next;
};

/* The save-parameter block: the first word holds the JPEG quality, the PNM stored type
 * (0 text, 1 binary) or the TIFF compression (0 none, 1 JPEG); the rest is zero. */
typedef struct {
    int32_t para_value[4];
} SAVESTR, *LPSAVESTR;

RAZARUV_API LPINFOSTR isirw_alloc_INFOSTR(void);
RAZARUV_API LPINFOSTR isirw_free_INFOSTR(LPINFOSTR info); /* returns NULL */
RAZARUV_API LPSUBIMGBLOCK isirw_alloc_SUBIMGBLOCK(void);

/* Asks the next load into `info` for its main image fitted within maxWidth x maxHeight pixels
 * (each side on its own, as an icon page is made): a loader that can do so scales the picture
 * down by area averaging while its rows are decoded and delivers it at 24 bits, without ever
 * holding the whole picture; the others deliver the whole picture. 0 x 0 withdraws the request.
 * The request lives in the record's reserved bytes. */
RAZARUV_API void isirw_request_fit(LPINFOSTR info, uint32_t maxWidth, uint32_t maxHeight);

/* Converters between the library's in-byte pixel order and the DIB order, and of depths. */
RAZARUV_API void _1_to_cross(LPINFOSTR info);
RAZARUV_API void _4_to_cross(LPINFOSTR info);
RAZARUV_API int _v_conv(LPINFOSTR info);
RAZARUV_API LPINFOSTR _23to4(LPINFOSTR info);
RAZARUV_API LPINFOSTR _567to8(LPINFOSTR info);
RAZARUV_API LPINFOSTR _9_10_11_12_13_14_15to16(LPINFOSTR info);
RAZARUV_API LPINFOSTR _17_18_19_20_21_22_23to24(LPINFOSTR info);
RAZARUV_API LPINFOSTR _25_26_27_28_29_30_31to32(LPINFOSTR info);

#define RAZARUV_LOADER(name) RAZARUV_API int name##_load_image(const char* filename, LPINFOSTR info)
#define RAZARUV_SAVER(name)                                                                                  \
    RAZARUV_API int name##_save_image(const char* filename, LPINFOSTR info, LPSAVESTR save)

RAZARUV_LOADER(ani);
RAZARUV_LOADER(bmp);
RAZARUV_SAVER(bmp);
RAZARUV_LOADER(bw);
RAZARUV_LOADER(cur);
RAZARUV_LOADER(emf);
RAZARUV_LOADER(gif);
RAZARUV_LOADER(ico);
RAZARUV_LOADER(jbig);
RAZARUV_LOADER(jpeg);
RAZARUV_SAVER(jpeg);
RAZARUV_LOADER(pcd);
RAZARUV_LOADER(pct);
RAZARUV_LOADER(pcx);
RAZARUV_SAVER(pcx);
RAZARUV_LOADER(pics);
RAZARUV_SAVER(pics);
RAZARUV_LOADER(pix);
RAZARUV_SAVER(pix);
RAZARUV_LOADER(pnm);
RAZARUV_SAVER(pnm);
RAZARUV_LOADER(png);
RAZARUV_SAVER(png);
RAZARUV_LOADER(psd);
RAZARUV_LOADER(ras);
RAZARUV_SAVER(ras);
RAZARUV_LOADER(rla);
RAZARUV_SAVER(rla);
RAZARUV_LOADER(rle);
RAZARUV_SAVER(rle);
RAZARUV_LOADER(sgi);
RAZARUV_SAVER(sgi);
RAZARUV_LOADER(tga);
RAZARUV_SAVER(tga);
RAZARUV_LOADER(tiff);
RAZARUV_SAVER(tiff);
RAZARUV_LOADER(wmf);
RAZARUV_LOADER(xbm);
RAZARUV_SAVER(xbm);
RAZARUV_LOADER(xpm);
RAZARUV_SAVER(xpm);

#ifdef __cplusplus
}
#endif

#endif /* RAZARUV_H */
