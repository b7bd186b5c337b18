/* libZaRedir: turns a bitmap into one icon image page.
 * Both calls are made twice: first with a null output buffer, which only sets *size, then with a
 * buffer of that size. On failure they return false and write a zero-terminated message of at
 * most 255 characters into `message` (256 bytes). */
#ifndef ZAREDIR_H
#define ZAREDIR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define ZAREDIR_API __attribute__((visibility("default")))
#else
#define ZAREDIR_API
#endif

/* A BMP file image of a 24-bit bitmap, or of a 32-bit one whose fourth byte is alpha (its size is
 * read from the file header), to a packed DIB: BITMAPINFOHEADER, colour table or, for 32 bits,
 * the four masks of B, G, R, A bytes (BI_ALPHABITFIELDS), pixel rows. */
ZAREDIR_API bool A4(const uint8_t* bmpFileImage, uint32_t* size, uint8_t* output, char* message);

/* A packed DIB to an image page of width x height with its mask, scaled by area averaging (or
 * box filtering when enlarging) when resize is set. A DIB with alpha (as A4 makes it) is averaged
 * with its colours weighted by alpha, and the mask is set where alpha is below 128; the page is
 * 32 bits with that alpha when bitCount is 32, else 24 bits with black under the mask. A DIB
 * without alpha gives a 24-bit page with an opaque mask. */
ZAREDIR_API bool A1(const uint8_t* packedDib, uint16_t width, uint16_t height, uint16_t bitCount, bool resize,
                    uint32_t* size, uint8_t* output, char* message);

#ifdef __cplusplus
}
#endif

#endif /* ZAREDIR_H */
