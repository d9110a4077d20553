#include <gtest/gtest.h>

#include "pdf/form_tree_check.h"
#include "support/harness.h"
#include "support/pdf_writer.h"

using namespace testing_support;

namespace {

// Two fields that each list the other twice among their kids.
testpdf::Document looping_form() {
  testpdf::Document doc;
  // A widget of the loop on the page, and appearances to be made, reach
  // every path into the form code that rendering and listing take.
  doc.pages.push_back({612, 792, testpdf::text_at(72, 700, 24, "Looping form"), 0,
                       {"<< /Type /Annot /Subtype /Widget /Parent @O0 /T (w) /V (x) /Rect [100 600 300 630] /P @P >>"}});
  doc.objects = {"<< /FT /Tx /T (a) /Kids [@O1 @O1] >>", "<< /FT /Tx /T (b) /Kids [@O0 @O0] >>"};
  doc.acroform = "<< /Fields [@O0] /NeedAppearances true /DA (/Helv 0 Tf 0 g) >>";
  return doc;
}

testpdf::Document text_field_form() {
  testpdf::Document doc;
  doc.pages.push_back({612, 792, "", 0,
                       {"<< /Type /Annot /Subtype /Widget /P @P /F 4 /Rect [100 600 300 630] /DA (/Helv 12 Tf 0 g)"
                        " /FT /Tx /T (name) /V (ok) >>"}});
  doc.acroform = "<< /Fields [@W0] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv @F >> >> >>";
  return doc;
}

std::vector<FormField> list(Worker& worker, DocId doc = 1) {
  worker.send(cmd::ListFormFields{0, doc});
  return worker.expect<reply::FormFields>().fields;
}

std::optional<std::string> set(Worker& worker, std::uint64_t index, FormFieldEdit edit, DocId doc = 1) {
  worker.send(cmd::SetFormField{0, doc, index, std::move(edit)});
  return worker.expect<reply::FormFieldSet>().error;
}

}  // namespace

TEST(FormTree, CheckVerdicts) {
  auto bytes = [](const testpdf::Document& doc) {
    const std::string built = testpdf::build(doc);
    return std::vector<unsigned char>(built.begin(), built.end());
  };
  auto tree = [](std::vector<std::string> objects) {
    testpdf::Document doc = testpdf::numbered_pages(1);
    doc.objects = std::move(objects);
    doc.acroform = "<< /Fields [@O0] >>";
    return doc;
  };
  // Twenty levels, each listing the next twice: no loop, but 2^20 visits.
  std::vector<std::string> doubling;
  for (int i = 0; i < 20; ++i)
    doubling.push_back("<< /T (f" + std::to_string(i) + ") /Kids [@O" + std::to_string(i + 1) + " @O" +
                       std::to_string(i + 1) + "] >>");
  doubling.push_back("<< /T (leaf) >>");
  testpdf::Document empty_form = testpdf::numbered_pages(1);
  empty_form.acroform = "<< /Fields [] >>";
  struct Case {
    const char* what;
    testpdf::Document doc;
    FieldTreeVerdict want;
  };
  const Case cases[] = {
      {"fields that list each other twice", looping_form(), FieldTreeVerdict::Loop},
      {"a loop through three fields", tree({"<< /T (a) /Kids [@O1] >>", "<< /T (b) /Kids [@O2] >>",
                                            "<< /T (c) /Kids [@O0] >>"}),
       FieldTreeVerdict::Loop},
      {"a field listing itself", tree({"<< /T (a) /Kids [@O0 @O1] >>", "<< /T (b) >>"}), FieldTreeVerdict::Sound},
      {"one child listed twice", tree({"<< /T (a) /Kids [@O1 @O1] >>", "<< /T (b) >>"}), FieldTreeVerdict::Sound},
      {"a widget kid listed back (terminal field)", tree({"<< /T (a) /Kids [@O1 @O0] >>", "<< /Subtype /Widget >>"}),
       FieldTreeVerdict::Sound},
      {"an exponential tree", tree(doubling), FieldTreeVerdict::TooLarge},
      {"no form", testpdf::numbered_pages(2), FieldTreeVerdict::Sound},
      {"a form without fields", empty_form, FieldTreeVerdict::Empty},
  };
  for (const Case& c : cases) EXPECT_EQ(check_field_tree(bytes(c.doc), std::nullopt), c.want) << c.what;
  const std::string garbage = "%PDF-1.7\nnothing here";
  EXPECT_EQ(check_field_tree(std::vector<unsigned char>(garbage.begin(), garbage.end()), std::nullopt),
            FieldTreeVerdict::Unreadable);
}

TEST(FormTree, ALoopingFieldTreeOpensWithoutFormFilling) {
  Worker worker;
  const std::string looping = testpdf::write(worker.dir.file("loop.pdf"), looping_form());
  reply::Opened opened = worker.open(1, looping);
  EXPECT_EQ(opened.form_kind, FormKind::None);
  EXPECT_EQ(opened.notice, form_refused_notice());
  ASSERT_EQ(opened.page_sizes.size(), 1u);
  worker.send(cmd::RenderPage{RenderKind::Page, 0, 0, 300, 1, 1});
  EXPECT_EQ(worker.expect<reply::Rendered>().width, 300u);
  EXPECT_TRUE(list(worker).empty());
  EXPECT_EQ(set(worker, 0, EditToggle{}), "this field cannot be changed");
  worker.send(cmd::ListAllMarks{1});
  EXPECT_TRUE(worker.expect<reply::AllMarks>().marks.empty());
  // Saving keeps the refusal: the reloaded document gets no form layer either.
  worker.send(cmd::Save{true, 1, looping});
  EXPECT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
  worker.send(cmd::RenderPage{RenderKind::Page, 0, 0, 300, 1, 2});
  EXPECT_EQ(worker.expect<reply::Rendered>().serial, 2u);

  // The worker stays free for the next document.
  const std::string healthy =
      testpdf::write(worker.dir.file("healthy.pdf"), text_field_form());
  reply::Opened next = worker.open(2, healthy);
  EXPECT_EQ(next.form_kind, FormKind::AcroForm);
  EXPECT_EQ(next.notice, std::nullopt);
  worker.send(cmd::RenderPage{RenderKind::Page, 0, 0, 300, 2, 1});
  EXPECT_EQ(worker.expect<reply::Rendered>().doc, 2u);
  EXPECT_EQ(list(worker, 2).size(), 1u);
}
