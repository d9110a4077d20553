#pragma once
// A printer device context on a CUPS queue. The device values come from the
// queue's default media (its size less the hardware margins) at the chosen
// resolution; the pages become a PostScript stream drawn with cairo and sent
// as one CUPS job, which AbortDoc cancels.
#include <string>

#include "error.h"
#include "platform/printer_dc.h"

struct CupsPrinterChoice {
  std::string queue;     // the CUPS destination's name
  int dpi = 0;           // 0: the queue's default resolution
  int copies = 1;
  bool collate = false;
};

// Asks CUPS for the queue and its default media. Fails when the queue is
// unknown to the CUPS server in use (CUPS_SERVER, or the local one).
Result<PrinterDc> open_cups_printer(const CupsPrinterChoice& choice);
