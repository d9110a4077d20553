#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/pdf_writer.h"

using namespace testing_support;

TEST(Documents, OpensPageSizesAndInfo) {
  Worker worker;
  testpdf::Document doc = testpdf::numbered_pages(3);
  doc.pages[1].width = 595.28f;
  doc.pages[1].height = 841.89f;
  doc.info["Title"] = "  Annual report  ";
  doc.info["Author"] = "   ";
  const std::string path = testpdf::write(worker.dir.file("a.pdf"), doc);
  reply::Opened opened = worker.open(1, path);
  ASSERT_EQ(opened.page_sizes.size(), 3u);
  EXPECT_EQ(opened.page_sizes[0], (PageSize{612, 792}));
  EXPECT_NEAR(opened.page_sizes[1].width, 595.28f, 0.01);
  EXPECT_EQ(opened.info.title, "Annual report");
  EXPECT_EQ(opened.info.author, std::nullopt);
  EXPECT_EQ(opened.form_kind, FormKind::None);
  EXPECT_EQ(opened.doc, 1u);
  EXPECT_GT(*worker.repaints, 0);
}
