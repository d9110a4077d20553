/*
 * Describes PDFium's binary interface without its headers: opaque handles, structures shared with
 * the library, constants, and one macro list of functions. PdfiumApi expands that list into a
 * function pointer for each entry, null until the library is loaded, and callers reach the
 * pointers through pdfium(). Since the compiler cannot compare these declarations with the loaded
 * library, a wrong type or member order would corrupt calls at run time. The static assertions
 * catch part of that, namely type widths, structure sizes and some offsets, at compile time.
 */
#pragma once
// The part of PDFium's C interface this program calls, declared from the
// library's documented API. Functions are bound by name at run time
// (engine_library.cpp); only the engine worker thread may call them.
#include <cstddef>
#include <cstdint>

// These tags are declared but not defined here, so code can hold pointers to them but cannot look
// inside, copy or delete the objects. Separate tags make each handle its own type: passing a page
// where a document is expected does not compile, as it would with void*. Objects the caller owns
// go back through PDFium's matching close or destroy function.
struct fpdf_document_t__;
struct fpdf_page_t__;
struct fpdf_bitmap_t__;
struct fpdf_textpage_t__;
struct fpdf_schhandle_t__;
struct fpdf_bookmark_t__;
struct fpdf_dest_t__;
struct fpdf_annotation_t__;
struct fpdf_form_handle_t__;

using FPDF_DOCUMENT = fpdf_document_t__*;
using FPDF_PAGE = fpdf_page_t__*;
using FPDF_BITMAP = fpdf_bitmap_t__*;
using FPDF_TEXTPAGE = fpdf_textpage_t__*;
using FPDF_SCHHANDLE = fpdf_schhandle_t__*;
using FPDF_BOOKMARK = fpdf_bookmark_t__*;
using FPDF_DEST = fpdf_dest_t__*;
using FPDF_ANNOTATION = fpdf_annotation_t__*;
using FPDF_FORMHANDLE = fpdf_form_handle_t__*;

using FPDF_BOOL = int;
using FPDF_DWORD = unsigned long;
using FPDF_BYTESTRING = const char*;
using FPDF_WCHAR = unsigned short;  // UTF-16LE code unit
using FPDF_WIDESTRING = const FPDF_WCHAR*;
using FPDF_ANNOTATION_SUBTYPE = int;

// Lengths, flags and error codes cross the interface as unsigned long, so its width is part of the
// calling contract. On 64-bit Windows, where unsigned long has 4 bytes, the build stops here.
static_assert(sizeof(FPDF_DWORD) == 8, "FPDF_DWORD is unsigned long, 8 bytes on LP64");
// Text buffers elsewhere are made of std::uint16_t and handed over as unsigned short. wchar_t
// would not do, as it has 4 bytes on common LP64 systems.
static_assert(sizeof(FPDF_WCHAR) == 2);

extern "C" {
// Lets PDFium read a document piece by piece through a callback instead of from memory. PDFium may
// come back for more data after the load has returned, so whatever the callback reads from must
// stay usable until the document is closed.
struct FPDF_FILEACCESS {
  unsigned long m_FileLen;
  // Must fill the whole requested range and return nonzero, or return 0 on failure. A request for
  // 4,096 bytes at position 8,192 covers bytes 8,192 to 12,287.
  int (*m_GetBlock)(void* param, unsigned long position, unsigned char* buffer, unsigned long size);
  // Handed back unchanged as the callback's first argument; this is how a plain C function finds
  // its reader object.
  void* m_Param;
};

// Receives the saved document from FPDF_SaveAsCopy. There is no user pointer as in
// FPDF_FILEACCESS: the callback gets this structure's own address, so an implementation keeps its
// state in an object that contains or derives from it.
struct FPDF_FILEWRITE {
  int version;  // 1
  // No position is passed, so blocks have to be appended in the order they arrive. Returning 0
  // reports a failed write.
  int (*WriteBlock)(FPDF_FILEWRITE* self, const void* data, unsigned long size);
};

// Version 2 of the form-fill information block. The program installs no
// callbacks, so the callback slots are only laid out, never filled.
struct FPDF_FORMFILLINFO {
  // Tells PDFium how much of the structure it may read, so the value set here and the number of
  // slots below must agree.
  int version;
  // Plain pointers can hold the places of the callbacks because both have 8 bytes here. They must
  // be zeroed before use: PDFium would treat leftover bytes as addresses to call.
  void* slots[34];
};

// The member order is left, top, right, bottom, while Rect is built in this program as left,
// bottom, right, top. Copy by name, not by position. In page space y grows upward, so top is
// normally the larger value.
struct FS_RECTF {
  float left, top, right, bottom;
};

// Maps x to a*x + c*y + e and y to b*x + d*y + f. With a = d = 2, b = c = 0, e = 10 and f = 20,
// the point (3, 4) goes to (16, 28).
struct FS_MATRIX {
  float a, b, c, d, e, f;
};

// Filled by FPDF_GetPageSizeByIndexF in points of 1/72 inch, without the page being loaded first:
// 612 by 792 is 8.5 by 11 inches.
struct FS_SIZEF {
  float width, height;
};

// Four corner points, each an x, y pair, rather than a rectangle, so that one quad can follow
// slanted text. An annotation can hold several, for instance one for each marked line.
struct FS_QUADPOINTSF {
  float x1, y1, x2, y2, x3, y3, x4, y4;
};
}

// Three 8-byte members give 24 bytes. These checks stop the build if a member is added, removed or
// changes width, but they cannot notice two members of equal size being swapped.
static_assert(sizeof(FPDF_FILEACCESS) == 24);
static_assert(offsetof(FPDF_FILEACCESS, m_GetBlock) == 8);
static_assert(offsetof(FPDF_FILEACCESS, m_Param) == 16);
// The 4-byte version is followed by 4 bytes of padding, which puts the pointer at offset 8 and the
// total at 16.
static_assert(sizeof(FPDF_FILEWRITE) == 16);
static_assert(offsetof(FPDF_FILEWRITE, WriteBlock) == 8);
// 4 bytes of version, 4 of padding and 34 pointers of 8 bytes: 8 + 272 = 280.
static_assert(sizeof(FPDF_FORMFILLINFO) == 280);
static_assert(offsetof(FPDF_FORMFILLINFO, slots) == 8);
// Four floats of 4 bytes without padding. The size says nothing of the order of the edges, which
// has to be kept by hand.
static_assert(sizeof(FS_RECTF) == 16);
static_assert(sizeof(FS_QUADPOINTSF) == 32);

// Error codes of FPDF_GetLastError.
inline constexpr unsigned long FPDF_ERR_SUCCESS = 0;
// The code describes the latest failure only, so read it straight after the call that failed,
// before another PDFium call can replace it.
inline constexpr unsigned long FPDF_ERR_UNKNOWN = 1;
inline constexpr unsigned long FPDF_ERR_FILE = 2;
inline constexpr unsigned long FPDF_ERR_FORMAT = 3;
// Given both when a password is needed and when the one supplied is wrong. A caller tells them
// apart by whether it passed a password.
inline constexpr unsigned long FPDF_ERR_PASSWORD = 4;
inline constexpr unsigned long FPDF_ERR_SECURITY = 5;
inline constexpr unsigned long FPDF_ERR_PAGE = 6;

// Render flags.
inline constexpr int FPDF_ANNOT = 0x01;
// Render flags are single bits joined with OR: FPDF_ANNOT | FPDF_PRINTING is 0x801.
inline constexpr int FPDF_LCD_TEXT = 0x02;
inline constexpr int FPDF_GRAYSCALE = 0x08;
// Switches the output from B, G, R to R, G, B order. Printing leaves it out because the printer
// device takes blue first.
inline constexpr int FPDF_REVERSE_BYTE_ORDER = 0x10;
inline constexpr int FPDF_PRINTING = 0x800;

// Bitmap formats.
inline constexpr int FPDFBitmap_Gray = 1;
// Formats are alternatives, not bits, and set the bytes for each pixel: 1 for gray, 3 for BGR, 4
// for the other two. Rows can be padded, so step through them by the bitmap's stride and not by
// width times pixel size.
inline constexpr int FPDFBitmap_BGR = 2;
inline constexpr int FPDFBitmap_BGRx = 3;
// The fourth byte is alpha, whereas BGRx ignores it. A new bitmap needs a background fill before a
// page is drawn; printing uses 0xFFFFFFFF, opaque white.
inline constexpr int FPDFBitmap_BGRA = 4;

// Form types.
inline constexpr int FORMTYPE_NONE = 0;
// Form types are alternatives, so compare them with ==. Testing bits would go wrong, as 3 would
// also match 1 and 2.
inline constexpr int FORMTYPE_ACRO_FORM = 1;
inline constexpr int FORMTYPE_XFA_FULL = 2;
inline constexpr int FORMTYPE_XFA_FOREGROUND = 3;

// Search flags.
inline constexpr unsigned long FPDF_MATCHCASE = 0x00000001;
// These are bits and may be joined. Passing 0, as handle_search does when case is not to matter,
// finds text in either case and inside longer words.
inline constexpr unsigned long FPDF_MATCHWHOLEWORD = 0x00000002;
// Lets matches overlap: "aa" is found three times in "aaaa" with this flag and twice without it,
// where the search resumes after the end of each match.
inline constexpr unsigned long FPDF_CONSECUTIVE = 0x00000004;

// Annotation subtypes.
inline constexpr int FPDF_ANNOT_UNKNOWN = 0;
// The numbers are PDFium's own and have gaps, because only some subtypes are listed. A subtype
// read from a file can therefore be a value with no name here.
inline constexpr int FPDF_ANNOT_TEXT = 1;
inline constexpr int FPDF_ANNOT_LINK = 2;
// 9 to 12 are the text markup kinds, whose marked area is given by attachment points, that is
// quads, in addition to the rectangle.
inline constexpr int FPDF_ANNOT_HIGHLIGHT = 9;
inline constexpr int FPDF_ANNOT_UNDERLINE = 10;
inline constexpr int FPDF_ANNOT_SQUIGGLY = 11;
inline constexpr int FPDF_ANNOT_STRIKEOUT = 12;
// A popup is an annotation of its own, tied to a parent, so it also takes an index in the page's
// annotation list. Removing an annotation shifts the indexes after it.
inline constexpr int FPDF_ANNOT_POPUP = 16;
// The visible face of a form field. The form field functions below need the form handle as well as
// this annotation.
inline constexpr int FPDF_ANNOT_WIDGET = 20;

// Annotation flags (FPDFAnnot_GetFlags, the /F entry).
inline constexpr int FPDF_ANNOT_FLAG_PRINT = 1 << 2;

// Annotation colour types.
inline constexpr int FPDFANNOT_COLORTYPE_Color = 0;
// The fill colour of shapes that have an interior, kept apart from the main colour.
inline constexpr int FPDFANNOT_COLORTYPE_InteriorColor = 1;

// Form field types (FPDFAnnot_GetFormFieldType).
inline constexpr int FPDF_FORMFIELD_UNKNOWN = 0;
// Field types are alternatives. The type decides which other calls make sense: options belong to
// combo and list boxes, a checked state to checkboxes and radio buttons.
inline constexpr int FPDF_FORMFIELD_PUSHBUTTON = 1;
inline constexpr int FPDF_FORMFIELD_CHECKBOX = 2;
inline constexpr int FPDF_FORMFIELD_RADIOBUTTON = 3;
inline constexpr int FPDF_FORMFIELD_COMBOBOX = 4;
inline constexpr int FPDF_FORMFIELD_LISTBOX = 5;
inline constexpr int FPDF_FORMFIELD_TEXTFIELD = 6;
inline constexpr int FPDF_FORMFIELD_SIGNATURE = 7;

// Form field flags (FPDFAnnot_GetFormFieldFlags).
inline constexpr int FPDF_FORMFLAG_NONE = 0;
// Each shift is one less than the bit position in the PDF format, which counts from 1: position
// 13, multiline, is 1 << 12.
inline constexpr int FPDF_FORMFLAG_READONLY = 1 << 0;
inline constexpr int FPDF_FORMFLAG_REQUIRED = 1 << 1;
inline constexpr int FPDF_FORMFLAG_NOEXPORT = 1 << 2;
// From here on a bit has its meaning only for the kind of field it names, so check the field type
// before testing it.
inline constexpr int FPDF_FORMFLAG_TEXT_MULTILINE = 1 << 12;
inline constexpr int FPDF_FORMFLAG_TEXT_PASSWORD = 1 << 13;
inline constexpr int FPDF_FORMFLAG_CHOICE_COMBO = 1 << 17;
// Applies only together with the combo flag. A required, editable combo box carries 2 + 131,072 +
// 262,144 = 393,218.
inline constexpr int FPDF_FORMFLAG_CHOICE_EDIT = 1 << 18;
inline constexpr int FPDF_FORMFLAG_CHOICE_MULTI_SELECT = 1 << 21;

// Every function the worker binds: name, return type, parameter list.
// A missing export fails the load.
#define QUILLORA_PDFIUM_FUNCTIONS(X)                                                                            \
  X(FPDF_InitLibrary, void, (void))                                                                             \
  X(FPDF_LoadCustomDocument, FPDF_DOCUMENT, (FPDF_FILEACCESS*, FPDF_BYTESTRING))                                \
  X(FPDF_LoadMemDocument64, FPDF_DOCUMENT, (const void*, size_t, FPDF_BYTESTRING))                              \
  X(FPDF_GetLastError, unsigned long, (void))                                                                   \
  X(FPDF_CloseDocument, void, (FPDF_DOCUMENT))                                                                  \
  X(FPDF_SaveAsCopy, FPDF_BOOL, (FPDF_DOCUMENT, FPDF_FILEWRITE*, FPDF_DWORD))                                   \
  X(FPDF_GetMetaText, unsigned long, (FPDF_DOCUMENT, FPDF_BYTESTRING, void*, unsigned long))                    \
  X(FPDF_GetPageCount, int, (FPDF_DOCUMENT))                                                                    \
  X(FPDF_GetPageSizeByIndexF, FPDF_BOOL, (FPDF_DOCUMENT, int, FS_SIZEF*))                                       \
  X(FPDF_LoadPage, FPDF_PAGE, (FPDF_DOCUMENT, int))                                                             \
  X(FPDF_ClosePage, void, (FPDF_PAGE))                                                                          \
  X(FPDF_GetPageWidthF, float, (FPDF_PAGE))                                                                     \
  X(FPDF_GetPageHeightF, float, (FPDF_PAGE))                                                                    \
  X(FPDF_GetPageBoundingBox, FPDF_BOOL, (FPDF_PAGE, FS_RECTF*))                                                 \
  X(FPDFPage_GetRotation, int, (FPDF_PAGE))                                                                     \
  X(FPDFBitmap_CreateEx, FPDF_BITMAP, (int, int, int, void*, int))                                              \
  X(FPDFBitmap_FillRect, FPDF_BOOL, (FPDF_BITMAP, int, int, int, int, FPDF_DWORD))                              \
  X(FPDFBitmap_GetBuffer, void*, (FPDF_BITMAP))                                                                 \
  X(FPDFBitmap_GetWidth, int, (FPDF_BITMAP))                                                                    \
  X(FPDFBitmap_GetHeight, int, (FPDF_BITMAP))                                                                   \
  X(FPDFBitmap_GetStride, int, (FPDF_BITMAP))                                                                   \
  X(FPDFBitmap_Destroy, void, (FPDF_BITMAP))                                                                    \
  X(FPDF_RenderPageBitmap, void, (FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int, int))                        \
  X(FPDF_RenderPageBitmapWithMatrix, void, (FPDF_BITMAP, FPDF_PAGE, const FS_MATRIX*, const FS_RECTF*, int))    \
  X(FPDFBookmark_GetFirstChild, FPDF_BOOKMARK, (FPDF_DOCUMENT, FPDF_BOOKMARK))                                  \
  X(FPDFBookmark_GetNextSibling, FPDF_BOOKMARK, (FPDF_DOCUMENT, FPDF_BOOKMARK))                                 \
  X(FPDFBookmark_GetTitle, unsigned long, (FPDF_BOOKMARK, void*, unsigned long))                                \
  X(FPDFBookmark_GetDest, FPDF_DEST, (FPDF_DOCUMENT, FPDF_BOOKMARK))                                            \
  X(FPDFDest_GetDestPageIndex, int, (FPDF_DOCUMENT, FPDF_DEST))                                                 \
  X(FPDFText_LoadPage, FPDF_TEXTPAGE, (FPDF_PAGE))                                                              \
  X(FPDFText_ClosePage, void, (FPDF_TEXTPAGE))                                                                  \
  X(FPDFText_CountChars, int, (FPDF_TEXTPAGE))                                                                  \
  X(FPDFText_GetUnicode, unsigned int, (FPDF_TEXTPAGE, int))                                                    \
  X(FPDFText_IsGenerated, int, (FPDF_TEXTPAGE, int))                                                            \
  X(FPDFText_GetLooseCharBox, FPDF_BOOL, (FPDF_TEXTPAGE, int, FS_RECTF*))                                       \
  X(FPDFText_GetText, int, (FPDF_TEXTPAGE, int, int, unsigned short*))                                          \
  X(FPDFText_GetBoundedText, int, (FPDF_TEXTPAGE, double, double, double, double, unsigned short*, int))        \
  X(FPDFText_CountRects, int, (FPDF_TEXTPAGE, int, int))                                                        \
  X(FPDFText_GetRect, FPDF_BOOL, (FPDF_TEXTPAGE, int, double*, double*, double*, double*))                      \
  X(FPDFText_FindStart, FPDF_SCHHANDLE, (FPDF_TEXTPAGE, FPDF_WIDESTRING, unsigned long, int))                   \
  X(FPDFText_FindNext, FPDF_BOOL, (FPDF_SCHHANDLE))                                                             \
  X(FPDFText_GetSchResultIndex, int, (FPDF_SCHHANDLE))                                                          \
  X(FPDFText_GetSchCount, int, (FPDF_SCHHANDLE))                                                                \
  X(FPDFText_FindClose, void, (FPDF_SCHHANDLE))                                                                 \
  X(FPDFPage_CountObjects, int, (FPDF_PAGE))                                                                    \
  X(FPDFPage_CreateAnnot, FPDF_ANNOTATION, (FPDF_PAGE, FPDF_ANNOTATION_SUBTYPE))                                \
  X(FPDFPage_GetAnnotCount, int, (FPDF_PAGE))                                                                   \
  X(FPDFPage_GetAnnot, FPDF_ANNOTATION, (FPDF_PAGE, int))                                                       \
  X(FPDFPage_GetAnnotIndex, int, (FPDF_PAGE, FPDF_ANNOTATION))                                                  \
  X(FPDFPage_CloseAnnot, void, (FPDF_ANNOTATION))                                                               \
  X(FPDFPage_RemoveAnnot, FPDF_BOOL, (FPDF_PAGE, int))                                                          \
  X(FPDFPage_GenerateContent, FPDF_BOOL, (FPDF_PAGE))                                                           \
  X(FPDFAnnot_GetSubtype, FPDF_ANNOTATION_SUBTYPE, (FPDF_ANNOTATION))                                           \
  X(FPDFAnnot_GetFlags, int, (FPDF_ANNOTATION))                                                                 \
  X(FPDFAnnot_SetFlags, FPDF_BOOL, (FPDF_ANNOTATION, int))                                                      \
  X(FPDFAnnot_GetLinkedAnnot, FPDF_ANNOTATION, (FPDF_ANNOTATION, FPDF_BYTESTRING))                              \
  X(FPDFAnnot_SetColor, FPDF_BOOL, (FPDF_ANNOTATION, int, unsigned int, unsigned int, unsigned int, unsigned int)) \
  X(FPDFAnnot_HasAttachmentPoints, FPDF_BOOL, (FPDF_ANNOTATION))                                                \
  X(FPDFAnnot_AppendAttachmentPoints, FPDF_BOOL, (FPDF_ANNOTATION, const FS_QUADPOINTSF*))                      \
  X(FPDFAnnot_CountAttachmentPoints, size_t, (FPDF_ANNOTATION))                                                 \
  X(FPDFAnnot_GetAttachmentPoints, FPDF_BOOL, (FPDF_ANNOTATION, size_t, FS_QUADPOINTSF*))                       \
  X(FPDFAnnot_SetRect, FPDF_BOOL, (FPDF_ANNOTATION, const FS_RECTF*))                                           \
  X(FPDFAnnot_GetRect, FPDF_BOOL, (FPDF_ANNOTATION, FS_RECTF*))                                                 \
  X(FPDFAnnot_SetStringValue, FPDF_BOOL, (FPDF_ANNOTATION, FPDF_BYTESTRING, FPDF_WIDESTRING))                   \
  X(FPDFAnnot_GetStringValue, unsigned long, (FPDF_ANNOTATION, FPDF_BYTESTRING, FPDF_WCHAR*, unsigned long))    \
  X(FPDFAnnot_GetFormFieldFlags, int, (FPDF_FORMHANDLE, FPDF_ANNOTATION))                                       \
  X(FPDFAnnot_GetFormFieldName, unsigned long, (FPDF_FORMHANDLE, FPDF_ANNOTATION, FPDF_WCHAR*, unsigned long))  \
  X(FPDFAnnot_GetFormFieldType, int, (FPDF_FORMHANDLE, FPDF_ANNOTATION))                                        \
  X(FPDFAnnot_GetFormFieldValue, unsigned long, (FPDF_FORMHANDLE, FPDF_ANNOTATION, FPDF_WCHAR*, unsigned long)) \
  X(FPDFAnnot_GetOptionCount, int, (FPDF_FORMHANDLE, FPDF_ANNOTATION))                                          \
  X(FPDFAnnot_GetOptionLabel, unsigned long, (FPDF_FORMHANDLE, FPDF_ANNOTATION, int, FPDF_WCHAR*, unsigned long)) \
  X(FPDFAnnot_IsOptionSelected, FPDF_BOOL, (FPDF_FORMHANDLE, FPDF_ANNOTATION, int))                             \
  X(FPDFAnnot_IsChecked, FPDF_BOOL, (FPDF_FORMHANDLE, FPDF_ANNOTATION))                                         \
  X(FPDFDOC_InitFormFillEnvironment, FPDF_FORMHANDLE, (FPDF_DOCUMENT, FPDF_FORMFILLINFO*))                      \
  X(FPDFDOC_ExitFormFillEnvironment, void, (FPDF_FORMHANDLE))                                                   \
  X(FPDF_GetFormType, int, (FPDF_DOCUMENT))                                                                     \
  X(FPDF_FFLDraw, void, (FPDF_FORMHANDLE, FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int, int))                \
  X(FORM_OnAfterLoadPage, void, (FPDF_PAGE, FPDF_FORMHANDLE))                                                   \
  X(FORM_OnBeforeClosePage, void, (FPDF_PAGE, FPDF_FORMHANDLE))                                                 \
  X(FORM_OnLButtonDown, FPDF_BOOL, (FPDF_FORMHANDLE, FPDF_PAGE, int, double, double))                           \
  X(FORM_OnLButtonUp, FPDF_BOOL, (FPDF_FORMHANDLE, FPDF_PAGE, int, double, double))                             \
  X(FORM_SetIndexSelected, FPDF_BOOL, (FPDF_FORMHANDLE, FPDF_PAGE, int, FPDF_BOOL))                             \
  X(FORM_SelectAllText, FPDF_BOOL, (FPDF_FORMHANDLE, FPDF_PAGE))                                                \
  X(FORM_ReplaceSelection, void, (FPDF_FORMHANDLE, FPDF_PAGE, FPDF_WIDESTRING))                                 \
  X(FORM_ForceToKillFocus, FPDF_BOOL, (FPDF_FORMHANDLE))                                                        \
  X(FORM_SetFocusedAnnot, FPDF_BOOL, (FPDF_FORMHANDLE, FPDF_ANNOTATION))

// Holds one pointer for each entry of the list, named exactly as the function, so a call reads
// like a direct PDFium call.
struct PdfiumApi {
// Turns the entry for FPDF_GetPageCount into int(*FPDF_GetPageCount)(FPDF_DOCUMENT) = nullptr.
// Calling a slot before it is bound would be a call through null.
#define QUILLORA_PDFIUM_SLOT(name, ret, params) ret(*name) params = nullptr;
  // A new function needs only a line in the list to gain its slot here. Binding by name cannot
  // check the signature, so the types in that line must match the library's exactly.
  QUILLORA_PDFIUM_FUNCTIONS(QUILLORA_PDFIUM_SLOT)
#undef QUILLORA_PDFIUM_SLOT
};

// The bound functions of the loaded engine. Only valid on the engine worker
// after a successful load_engine_library.
const PdfiumApi& pdfium();
