#pragma once
// Reading form fields (AcroForm widgets) of a page.
#include "pdf/pdfium_api.h"
#include "pdf/protocol.h"

// The options of a combo box or list box and the selected one (the last
// selected wins).
FormChoice read_choice_options(FPDF_FORMHANDLE form, FPDF_ANNOTATION widget, bool list_box);
