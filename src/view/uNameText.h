// The name text conversions live with the icon model (icon/uNameText.h), where the export names
// use them too; this header keeps the view's includes working.
#pragma once

#include "icon/uNameText.h"
