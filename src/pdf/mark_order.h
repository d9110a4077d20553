#pragma once
// The reading order of one page's marks in the whole-document list: top to
// bottom, then left to right, by each mark's first rectangle.
#include "pdf/protocol.h"

// True when `a` comes before `b`. Floats compare by the IEEE total order, so
// the order is strict and weak even for NaN and signed zeros; use it with a
// stable sort, which keeps equal keys in annotation order.
bool compare_mark_reading_order(const DocumentMark& a, const DocumentMark& b);

// The float as a signed integer whose order is the IEEE 754 total order.
std::int32_t total_order_key(float value);
