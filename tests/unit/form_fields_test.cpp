/*
 * Lists and fills PDF form fields through the engine worker, on documents whose objects are
 * written out as PDF text. The helpers build widgets and a form around them; a test opens the
 * result in a Worker, then alternates between changing a field and listing the page again to see
 * the effect. Fields are addressed by their annotation index on the page, which can differ from
 * their place in the list. Some tests also save and inspect the file with qpdf, mutool and
 * pdftotext, which must be installed. Tests that switch the language for refusal texts end in
 * English, since the setting outlives the worker.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/harness.h"
#include "support/pdf_writer.h"
#include "text.h"

using namespace testing_support;

namespace {

// A widget that is its own field. `rect` is "x0 y0 x1 y1"; @O0 is an empty
// appearance stream for button states.
std::string widget(const std::string& rest, const std::string& rect = "100 600 300 630") {
  // The names starting with @ are not PDF syntax; they stand for object references that are filled
  // in when the document is written. Widgets sharing the default rectangle overlap, which does no
  // harm as fields are picked by index.
  return "<< /Type /Annot /Subtype /Widget /P @P /F 4 /Rect [" + rect + "] /DA (/Helv 12 Tf 0 g) " + rest + " >>";
}
// `states` is the name of the on state, and Off is added beside it. With "Yes" the appearance
// becomes `/N << /Yes @O0 /Off @O0 >>`. The value and current state come in through `rest`, so a
// test can make them disagree.
std::string checkbox(const std::string& name, const std::string& states, const std::string& rest) {
  return widget("/FT /Btn /T (" + name + ") /AP << /N << /" + states + " @O0 /Off @O0 >> >> " + rest,
                "100 500 120 520");
}

// A one-page form whose fields are the given widgets, in order.
testpdf::Document form(std::vector<std::string> widgets) {
  // The widgets are moved into the page here, so the loop below counts the page's annotations, not
  // the emptied parameter.
  testpdf::Document doc;
  doc.pages.push_back({612, 792, "", 0, std::move(widgets)});
  // Has to be the first extra object, because the button appearances refer to it as @O0. Objects
  // that a test pushes later start at @O1.
  doc.objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream");
  std::string fields;
  // For three widgets this gives "@W0 @W1 @W2 ". Every annotation is listed, including one that is
  // not a widget.
  for (std::size_t i = 0; i < doc.pages[0].annots.size(); ++i) fields += "@W" + std::to_string(i) + " ";
  doc.acroform = "<< /Fields [" + fields + "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv @F >> >> >>";
  return doc;
}

// Waits for the reply before returning, so a listing made after a change shows that change. The
// page number counts from zero.
std::vector<FormField> list(Worker& worker, DocId doc = 1, std::uint16_t page = 0) {
  worker.send(cmd::ListFormFields{page, doc});
  return worker.expect<reply::FormFields>().fields;
}

// Returns no value on success and the refusal text otherwise. It always addresses page 0, and
// `index` is the annotation index.
std::optional<std::string> set(Worker& worker, std::uint64_t index, FormFieldEdit edit, DocId doc = 1) {
  worker.send(cmd::SetFormField{0, doc, index, std::move(edit)});
  return worker.expect<reply::FormFieldSet>().error;
}

// On a wrong kind it records a failure and returns an empty V, so the remaining checks still run
// instead of ending in an exception from std::get.
template <class V>
V value_of(const FormField& field) {
  EXPECT_TRUE(std::holds_alternative<V>(field.value)) << "field " << field.name << " kind " << field.value.index();
  return std::holds_alternative<V>(field.value) ? std::get<V>(field.value) : V{};
}

}  // namespace

TEST(FormFields, ListsEachKindWithItsValue) {
  Worker worker;
  testpdf::Document doc = form({
      checkbox("off_yes", "Yes", "/V /Yes /AS /Off"),                              // 0
      checkbox("no_as", "Yes", "/V /Yes"),                                         // 1
      checkbox("on_state", "On", "/V /On /AS /On"),                                // 2
      widget("/FT /Btn /Ff 32768 /T (radio_b) /V /B /AS /B /AP << /N << /B @O0 /Off @O0 >> >>"),  // 3
      widget("/FT /Btn /Ff 32768 /T (radio_none) /AP << /N << /B @O0 /Off @O0 >> >>"),           // 4
      widget("/FT /Tx /T (rich) /Ff 33554432 /V (plain) /RV (<p>rich</p>)"),       // 5
      widget("/FT /Tx /T (plain) /V (plain) /RV (<p>rich</p>)"),                   // 6
      widget("/FT /Tx /T (notes) /Ff 4096 /V (line one)"),                         // 7
      widget("/FT /Tx /T (secret) /Ff 8192 /V (hunter2)"),                         // 8
      widget("/FT /Tx /T (comb) /Ff 16777216 /MaxLen 5 /V (12345)"),               // 9
      widget("/FT /Ch /T (combo) /Ff 393216 /Opt [(red) (green) (blue)] /V (green)"),  // 10: combo with edit
      widget("/FT /Ch /T (list) /Ff 2097152 /Opt [(zero) (one) (two) (three)] /V [(one) (three)] /I [1 3]"),  // 11
      widget("/FT /Btn /Ff 65536 /T (push)"),                                      // 12: push button
      widget("/FT /Sig /T (sign)"),                                                // 13: signature
      "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>",                       // 14: no widget
      widget("/FT /Tx /T (locked) /Ff 1 /V (fixed)", "50 50 150 80"),              // 15
  });
  // The number behind each widget above is its annotation index, which the listing has to report
  // unchanged.
  reply::Opened opened = worker.open(1, testpdf::write(worker.dir.file("form.pdf"), doc));
  EXPECT_EQ(opened.form_kind, FormKind::AcroForm);
  EXPECT_EQ(opened.notice, std::nullopt);
  std::vector<FormField> fields = list(worker);
  std::vector<std::uint64_t> indices;
  for (const FormField& f : fields) indices.push_back(f.annot_index);
  // Indices 12, 13 and 14 are absent: the push button, the signature and the link are not listed.
  // The locked field thus has index 15 but sits at place 12 in the list.
  EXPECT_EQ(indices, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15}));
  // The checks above do not stop the test, and the lines below index up to 12, which would read
  // past the end of a shorter list.
  if (fields.size() != 13) return;

  EXPECT_FALSE(value_of<FormCheckbox>(fields[0]).checked) << "AS Off wins over the value Yes";
  // This box has no /AS entry, so its value Yes decides.
  EXPECT_TRUE(value_of<FormCheckbox>(fields[1]).checked);
  EXPECT_TRUE(value_of<FormCheckbox>(fields[2]).checked) << "an on state named On is on";
  EXPECT_TRUE(value_of<FormRadio>(fields[3]).on);
  EXPECT_FALSE(value_of<FormRadio>(fields[4]).on);
  // Both this field and the next carry a plain and a rich value. The rich one is listed just where
  // the field's flags mark it as rich text.
  EXPECT_EQ(value_of<FormText>(fields[5]).value, "<p>rich</p>");
  EXPECT_EQ(value_of<FormText>(fields[6]).value, "plain");
  FormText notes = value_of<FormText>(fields[7]);
  EXPECT_TRUE(notes.multiline);
  EXPECT_FALSE(notes.password);
  FormText secret = value_of<FormText>(fields[8]);
  EXPECT_TRUE(secret.password);
  EXPECT_EQ(secret.value, "hunter2");
  EXPECT_EQ(value_of<FormText>(fields[9]).value, "12345");
  FormChoice combo = value_of<FormChoice>(fields[10]);
  EXPECT_FALSE(combo.list_box);
  EXPECT_EQ(combo.options, (std::vector<std::string>{"red", "green", "blue"}));
  // Options count from zero, so green is 1.
  EXPECT_EQ(combo.selected, 1u);
  FormChoice list_box = value_of<FormChoice>(fields[11]);
  EXPECT_TRUE(list_box.list_box);
  // The file selects options 1 and 3, but a listed choice holds a single index, so 3 is reported.
  EXPECT_EQ(list_box.selected, 3u) << "the last selected option wins";
  EXPECT_EQ(fields[12].name, "locked");
  EXPECT_TRUE(fields[12].read_only);
  EXPECT_FALSE(fields[11].read_only);
  // The rectangle comes back in the file's own order and page units, x0 y0 x1 y1, with no flip of
  // the vertical axis.
  EXPECT_EQ(fields[12].rect, (Rect{50, 50, 150, 80}));

  // A document without a form lists nothing; a page past the last lists nothing.
  EXPECT_TRUE(list(worker, 1, 3).empty());
  // Document 2 is opened beside document 1, so an empty answer also shows that the first form's
  // fields do not leak into it.
  worker.open(2, testpdf::write(worker.dir.file("plain.pdf"), testpdf::numbered_pages(1)));
  EXPECT_TRUE(list(worker, 2).empty());
}

TEST(FormFields, FillingChangesTheListAndSurvivesSaving) {
  Worker worker;
  const std::string path = testpdf::write(
      worker.dir.file("form.pdf"),
      form({checkbox("agree", "Yes", "/V /Off /AS /Off"), widget("/FT /Tx /T (name) /V (old)"),
            widget("/FT /Ch /T (colour) /Ff 131072 /Opt [(red) (green) (blue)] /V (red)", "100 400 300 430"),
            widget("/FT /Tx /T (locked) /Ff 1 /V (fixed)", "50 50 150 80"),
            checkbox("locked_box", "Yes", "/Ff 1 /V /Off /AS /Off")}));
  const std::string copy = worker.dir.file("copy.pdf");
  worker.open(1, path);

  // Indices 0 to 4 are the checkbox, the name, the colour and the two read-only fields. All five
  // are listed, so index and list place agree in this test.
  EXPECT_EQ(set(worker, 0, EditToggle{}), std::nullopt);
  EXPECT_TRUE(value_of<FormCheckbox>(list(worker)[0]).checked);
  EXPECT_EQ(set(worker, 1, EditText{"Siti Rahma"}), std::nullopt);
  EXPECT_EQ(set(worker, 2, EditChoose{2}), std::nullopt);
  std::vector<FormField> filled = list(worker);
  ASSERT_EQ(filled.size(), 5u);
  EXPECT_EQ(value_of<FormText>(filled[1]).value, "Siti Rahma");
  EXPECT_EQ(value_of<FormChoice>(filled[2]).selected, 2u);

  // Refusals leave the document as it was.
  set_language(Language::Indonesian);
  // Read-only fields 3 and 4 are refused as unchangeable, while an index with no annotation behind
  // it is reported as gone.
  EXPECT_EQ(set(worker, 3, EditText{"new"}), "kolom ini tidak bisa diubah");
  EXPECT_EQ(set(worker, 4, EditToggle{}), "kolom ini tidak bisa diubah");
  EXPECT_EQ(set(worker, 9, EditToggle{}), "kolom itu sudah tidak ada");
  // 1u << 31 is 2147483648, one more than a signed 32-bit integer holds. It would turn negative if
  // narrowed before the range check, and must still count as a missing field.
  EXPECT_EQ(set(worker, 1u << 31, EditToggle{}), "kolom itu sudah tidak ada");
  set_language(Language::English);
  // The colour list has options 0 to 2, so 7 is out of range. The field itself exists, hence the
  // text for a field that cannot be changed.
  EXPECT_EQ(set(worker, 2, EditChoose{7}), "this field cannot be changed");
  // Document 5 was not opened, so the answer is the closed-document error whatever the index.
  EXPECT_EQ(set(worker, 1, EditText{"x"}, 5), kDocumentClosed);
  std::vector<FormField> after = list(worker);
  EXPECT_EQ(value_of<FormText>(after[3]).value, "fixed");
  EXPECT_FALSE(value_of<FormCheckbox>(after[4]).checked);
  EXPECT_EQ(value_of<FormText>(after[1]).value, "Siti Rahma");
  EXPECT_EQ(value_of<FormChoice>(after[2]).selected, 2u);

  // Saves a copy first and then over the opened file. The second save shows that the document
  // stays usable after the first, and both files must hold the same edits.
  worker.send(cmd::Save{false, 1, copy});
  EXPECT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
  worker.send(cmd::Save{true, 1, path});
  EXPECT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
  for (const std::string& file : {path, copy}) {
    SCOPED_TRACE(file);
    // qpdf exits with 0 when it finds neither errors nor warnings. The path stands in single
    // quotes, so it must not contain one itself.
    EXPECT_EQ(std::system(("qpdf --check '" + file + "' >/dev/null 2>&1").c_str()), 0);
    // Reads the stored objects directly, so the values are checked without relying on the engine
    // that wrote them.
    const std::string objects = command_output("mutool show -g '" + file + "' grep 2>/dev/null");
    EXPECT_NE(objects.find("/V(Siti Rahma)"), std::string::npos) << objects;
    EXPECT_NE(objects.find("/V(blue)"), std::string::npos);
    EXPECT_NE(objects.find("/AS/Yes"), std::string::npos);
    EXPECT_NE(command_output("pdftotext '" + file + "' -").find("Siti Rahma"), std::string::npos)
        << "the value has its appearance";
    worker.open(2, file);
    std::vector<FormField> reread = list(worker, 2);
    // Frees id 2 for the next file in the loop. Close sends no reply, so there is nothing to
    // await.
    worker.send(cmd::Close{2});
    ASSERT_EQ(reread.size(), 5u);
    EXPECT_TRUE(value_of<FormCheckbox>(reread[0]).checked);
    EXPECT_EQ(value_of<FormText>(reread[1]).value, "Siti Rahma");
  }
}

TEST(FormFields, FillingAnEncryptedFormKeepsItsPassword) {
  Worker worker;
  const std::string plain = testpdf::write(worker.dir.file("plain.pdf"), form({widget("/FT /Tx /T (name) /V (old)")}));
  const std::string locked = worker.dir.file("locked.pdf");
  // "secret" is the password for opening and "owner" the one for permissions; 256 is the key
  // length in bits.
  ASSERT_EQ(std::system(("qpdf --encrypt secret owner 256 -- '" + plain + "' '" + locked + "'").c_str()), 0);
  EXPECT_EQ(worker.open(1, locked, "secret").form_kind, FormKind::AcroForm);
  EXPECT_EQ(set(worker, 0, EditText{"baru"}), std::nullopt);
  EXPECT_EQ(set(worker, 0, EditText{"lagi"}), std::nullopt) << "the reloaded copy opened with the kept password";
  EXPECT_EQ(value_of<FormText>(list(worker)[0]).value, "lagi");
}


TEST(FormFields, RadioGroupsListOnlyTheChosenButtonAsOn) {
  Worker worker;
  // Two groups of two buttons, @O1 chosen nothing, @O2 chose its second
  // button; a lone button with value and state Off.
  auto button = [](const std::string& group, const std::string& state, const std::string& as, int x) {
    // Leaves out field type and name, which a button in a group inherits from its parent. Each
    // button is a 20-unit square starting at `x`.
    return "<< /Type /Annot /Subtype /Widget /P @P /F 4 /Rect [" + std::to_string(x) + " 500 " +
           std::to_string(x + 20) + " 520] /Parent " + group + " /AS /" + as + " /AP << /N << /" + state +
           " @O0 /Off @O0 >> >> >>";
  };
  // Called with no widgets just to obtain the shared appearance object @O0; the annotations and
  // the form dictionary are replaced below.
  testpdf::Document doc = form({});
  doc.pages[0].annots = {button("@O1", "A", "Off", 100), button("@O1", "B", "Off", 140),
                         button("@O2", "A", "Off", 180), button("@O2", "B", "B", 220),
                         widget("/FT /Btn /Ff 32768 /T (lone) /V /Off /AS /Off /AP << /N << /A @O0 /Off @O0 >> >>",
                                "260 500 280 520")};
  // The push order fixes the references: this group becomes @O1 and the next @O2, the names the
  // buttons already use as their parent.
  doc.objects.push_back("<< /FT /Btn /Ff 49152 /T (unchosen) /V /Off /Kids [@W0 @W1] >>");
  doc.objects.push_back("<< /FT /Btn /Ff 49152 /T (chosen) /V /B /Kids [@W2 @W3] >>");
  // Lists the two groups and the lone button. The grouped widgets are reached through /Kids and so
  // are not named here.
  doc.acroform = "<< /Fields [@O1 @O2 @W4] >>";
  worker.open(1, testpdf::write(worker.dir.file("radio.pdf"), doc));
  std::vector<bool> on;
  for (const FormField& field : list(worker)) on.push_back(value_of<FormRadio>(field).on);
  // The order is that of the annotations: two buttons of the unchosen group, two of the chosen
  // one, then the lone button, whose value and state are both Off.
  EXPECT_EQ(on, (std::vector<bool>{false, false, false, true, false})) << "Off is never an on state";

  EXPECT_EQ(set(worker, 0, EditToggle{}), std::nullopt);
  on.clear();
  for (const FormField& field : list(worker)) on.push_back(value_of<FormRadio>(field).on);
  // Turning on the first button leaves its neighbour off and the other group's choice at B, so a
  // toggle stays within its own group.
  EXPECT_EQ(on, (std::vector<bool>{true, false, false, true, false}));
}

TEST(FormFields, AChoiceInAMultiSelectListLeavesThatOptionAloneSelected) {
  Worker worker;
  const std::string path = testpdf::write(
      worker.dir.file("list.pdf"),
      form({widget("/FT /Ch /T (list) /Ff 2097152 /Opt [(zero) (one) (two) (three)] /V [(one) (three)] /I [1 3]",
                   "100 400 300 480")}));
  worker.open(1, path);
  // The last selected option is the one listed, so each answer shows that
  // every option after the chosen one was let go.
  for (std::uint64_t option : {0u, 2u, 1u}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(set(worker, 0, EditChoose{option}), std::nullopt);
    // Starting from 1 and 3, choosing 0 is reported as 0 only if both were cleared. Choosing 1
    // after 2 likewise needs 2 to be gone.
    EXPECT_EQ(value_of<FormChoice>(list(worker).at(0)).selected, option);
  }
  worker.send(cmd::Save{true, 1, path});
  EXPECT_EQ(worker.expect<reply::Saved>().error, std::nullopt);
  const std::string objects = command_output("mutool show -g '" + path + "' grep 2>/dev/null");
  // A lower option left selected would not show in the listing, which reports the last one. The
  // saved index and value arrays show that option 1 stands alone.
  EXPECT_NE(objects.find("/I[1]/"), std::string::npos) << objects;
  EXPECT_NE(objects.find("/V[(one)]"), std::string::npos) << objects;
}

TEST(FormFields, ToggleOnAFieldThatIsNoButtonIsRefused) {
  Worker worker;
  worker.open(1, testpdf::write(worker.dir.file("form.pdf"),
                                form({widget("/FT /Tx /T (name) /V (old)"),
                                      widget("/FT /Ch /T (colour) /Ff 131072 /Opt [(red) (blue)] /V (red)",
                                             "100 400 300 430"),
                                      widget("/FT /Ch /T (list) /Opt [(red) (blue)] /V (blue)", "100 300 300 380")})));
  // Covers a text field, a combo box and a list box. Each is refused twice, so the text is shown
  // to follow the language current at the time of the request.
  for (std::uint64_t index : {0u, 1u, 2u}) {
    set_language(Language::Indonesian);
    EXPECT_EQ(set(worker, index, EditToggle{}), "kolom ini tidak bisa diubah") << index;
    set_language(Language::English);
    EXPECT_EQ(set(worker, index, EditToggle{}), "this field cannot be changed") << index;
  }
  std::vector<FormField> fields = list(worker);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(value_of<FormText>(fields[0]).value, "old");
  // Index 0 is red and index 1 is blue, the values written in the file, so the refused toggles
  // changed nothing.
  EXPECT_EQ(value_of<FormChoice>(fields[1]).selected, 0u);
  EXPECT_EQ(value_of<FormChoice>(fields[2]).selected, 1u);
}

TEST(FormFields, AFormWithoutFieldsIsNoForm) {
  Worker worker;
  struct Case {
    const char* what;
    std::string acroform;
    std::vector<std::string> annots;
    FormKind want;
  };
  // A form dictionary alone does not make a form, and neither does a field list whose one entry is
  // null. One real field is enough.
  const Case cases[] = {
      {"an empty field list", "<< /Fields [] /DA (/Helv 0 Tf 0 g) >>", {}, FormKind::None},
      {"no field list", "<< /DA (/Helv 0 Tf 0 g) >>", {}, FormKind::None},
      {"a field list of nothing but null", "<< /Fields [null] >>", {}, FormKind::None},
      {"one field", "<< /Fields [@W0] >>", {widget("/FT /Tx /T (name) /V (x)")}, FormKind::AcroForm},
  };
  DocId doc = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testpdf::Document pdf = testpdf::numbered_pages(1);
    pdf.pages[0].annots = c.annots;
    pdf.acroform = c.acroform;
    reply::Opened opened = worker.open(doc, testpdf::write(worker.dir.file(std::to_string(doc) + ".pdf"), pdf));
    EXPECT_EQ(opened.form_kind, c.want);
    EXPECT_EQ(opened.notice, std::nullopt);
    // The annotation count doubles as the expected list size: 0 for the first three cases and 1
    // for the last.
    EXPECT_EQ(list(worker, doc).size(), c.annots.size());
    // Each case gets a fresh id, which also names its file, so earlier documents can stay open.
    ++doc;
  }
}
