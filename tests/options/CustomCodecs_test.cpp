// The DirectShow page's per-format candidate lists and the two custom codec windows over a
// settings store made from the defaults: the defaults round-trip byte for byte, odd documents
// (other child names, lenient flags, a selection past the end, missing elements) load and are
// written back in the page's form, and the windows add system decoders to the page's lists
// (sorted, searched with case folding for every script, never twice per list) and take custom
// ones away again from every format list.
#include "core/DefaultPrefs.h"
#include "core/LanguageManager.h"
#include "core/XMLPrefs.h"
#include "options/CodecChoices.h"
#include "options/CustomCodecsForm.h"
#include "options/DelCustomCodecsForm.h"
#include "options/DirectShowPage.h"

#include "TestEnv.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <pugixml.hpp>

#include <gtest/gtest.h>

using namespace qx::options;

namespace {

// Each test gets its own store filled from the default document. The helpers look at the XML
// directly, beside the page, so a test can compare what the page holds with what it wrote.
class CodecsTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works on an empty store.
  void SetUp() override { ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument())); }
  // Runs `f` on the element at the dotted path below the root.
  void edit(const char *path, const std::function<void(pugi::xml_node)> &f) {
    prefs.WithDocument([&](pugi::xml_node root) {
      pugi::xml_node e = CXMLPrefs::FindElement(root, QString::fromLatin1(path));
      // A wrong path fails here and leaves only the callback, so f never gets a null element; the
      // calling test still runs on.
      ASSERT_TRUE(e) << path;
      f(e);
    });
  }
  // The element's children as "name:attr=value,..." lines, and its SelectedIndex.
  QStringList dump(const char *path) {
    QStringList out;
    prefs.WithDocument([&](pugi::xml_node root) {
      pugi::xml_node e = CXMLPrefs::FindElement(root, QString::fromLatin1(path));
      // A missing element gives an empty list, while an element without children still gives its
      // "sel=" line, so the two can be told apart.
      if (!e) return;
      out << QStringLiteral("sel=") + QString::fromUtf8(e.attribute("SelectedIndex").value());
      for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
        QString line = QString::fromUtf8(c.name()) + QLatin1Char(':');
        // Attributes are taken in document order, so comparing these lines also checks the order
        // in which the page writes them. Each attribute ends in a comma, the last one too.
        for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute())
          line += QString::fromUtf8(a.name()) + QLatin1Char('=') + QString::fromUtf8(a.value()) + QLatin1Char(',');
        out << line;
      }
    });
    return out;
  }
  bool exists(const char *path) {
    // The node becomes a bool inside the callback, so no handle into the document leaves it.
    return prefs.WithDocument([&](pugi::xml_node root) { return bool(CXMLPrefs::FindElement(root, QString::fromLatin1(path))); });
  }
  // Takes the same list index as page.Codecs and finds the combo box by the object name in
  // kCodecLists; the result is null if the page has no such box.
  QComboBox *box(DirectShowPage &page, int list) {
    return page.findChild<QComboBox *>(QString::fromLatin1(kCodecLists[list].box));
  }
  bool apply(DirectShowPage &page) {
    QString error;
    return page.ApplyChanges(&error);
  }
  // Path and IsInternal keep the defaults of TCodecPr, which the tests expect to be written as an
  // empty Path and IsInternal=0.
  static TCodecPr filter(const char *clsid, const QString &name) {
    TCodecPr r;
    r.IsCustom = true;
    r.Clsid = QString::fromLatin1(clsid);
    r.Name = name;
    return r;
  }
  CXMLPrefs prefs;
};

// The built-in candidate in the form dump() gives, with its trailing comma.
const QString kBuiltIn = QStringLiteral("Filter:Name=N/A,Path=,Clsid=,IsInternal=1,IsCustom=0,");

TEST_F(CodecsTest, DefaultsShowTheBuiltInCandidateAndOkWritesNothing) {
  // The whole document is kept as bytes, so even a reordered attribute or changed white space
  // would show after OK.
  const QByteArray before = prefs.ToXml();
  DirectShowPage page(&prefs, nullptr);
  page.Setup();
  for (int i = 0; i < kFormatListCount; ++i) {
    QComboBox *b = box(page, i);
    ASSERT_NE(b, nullptr) << kCodecLists[i].box;
    ASSERT_EQ(b->count(), 1) << kCodecLists[i].box;
    EXPECT_EQ(b->currentIndex(), 0);
    EXPECT_EQ(b->itemText(0), Translate("UseBuiltInCodecs"));
    EXPECT_FALSE(b->isEnabled()) << "the choice tabs stay locked";
  }
  for (int i : {kCustomFiltersList, kBlockedFiltersList}) EXPECT_TRUE(page.Codecs(i).isEmpty());
  ASSERT_TRUE(apply(page));
  EXPECT_FALSE(page.NeedReloadMedia);
  EXPECT_EQ(prefs.ToXml(), before) << "OK without a change";
  // The written form, for an item whose list changed: Filter children, attributes in order;
  // the items the page does not show are left as they were.
  const QStringList wma = dump("Codecs.Audio.WMA");
  // List 4 is the MKV splitter. The record goes straight into the page's list, without a window,
  // and FillCodecCombos then brings the boxes in line with the lists before applying.
  page.Codecs(4).append(filter("{matroska}", QStringLiteral("Matroska demuxer")));
  page.FillCodecCombos();
  ASSERT_TRUE(apply(page));
  EXPECT_EQ(dump("Codecs.Splitters.MKV"),
            (QStringList{QStringLiteral("sel=0"), kBuiltIn,
                         QStringLiteral("Filter:Name=Matroska demuxer,Path=,Clsid={matroska},IsInternal=0,IsCustom=1,")}));
  EXPECT_EQ(dump("Codecs.Audio.WMA"), wma);
}

TEST_F(CodecsTest, OddDocumentsLoadAndAreWrittenBackInThePagesForm) {
  edit("Codecs.Video.AVC", [](pugi::xml_node e) {
    while (e.first_child()) e.remove_child(e.first_child());
    e.attribute("SelectedIndex").set_value("1");
    pugi::xml_node a = e.append_child("Codec");  // another element name, odd flags, missing texts
    // The lower-case attribute name with "Yes" must load as IsInternal, and the "t" below as
    // IsCustom; applying then writes both as 1.
    a.append_attribute("isinternal").set_value("Yes");
    a.append_attribute("IsCustom").set_value("t");
    pugi::xml_node b = e.append_child("Decoder");
    b.append_attribute("Clsid").set_value("{h264}");
    b.append_attribute("Name").set_value("H.264 / AVC");
    b.append_attribute("IsCustom").set_value("2");
    // The blank and the slashes must come through loading and writing unchanged.
    b.append_attribute("Path").set_value("/opt/a b/dec.so");
  });
  edit("Codecs.Audio.AAC", [](pugi::xml_node e) {
    e.attribute("SelectedIndex").set_value("5");  // past the end: no selection
  });
  edit("Codecs.Audio.DTS", [](pugi::xml_node e) { e.attribute("SelectedIndex").set_value("x"); });
  // Here only the item goes and its group stays; the next line takes a whole group. Applying makes
  // the missing item again in the first case and writes nothing in the second.
  edit("Codecs.Splitters", [](pugi::xml_node e) { e.remove_child("MKV"); });
  edit("Codecs", [](pugi::xml_node e) { e.remove_child("DVD"); });

  DirectShowPage page(&prefs, nullptr);
  page.Setup();
  // The numbers are positions in the page's table of lists: 11 is AVC, 19 AAC, 18 DTS, 4 MKV and
  // 24 belongs to the DVD group. A change in that order means changing them throughout these
  // tests.
  const CodecList &avc = page.Codecs(11);
  // Fatal, because the lines below index both records.
  ASSERT_EQ(avc.size(), 2);
  EXPECT_TRUE(avc[0].IsInternal);
  EXPECT_TRUE(avc[0].IsCustom);
  EXPECT_TRUE(avc[0].Name.isEmpty());
  EXPECT_FALSE(avc[1].IsCustom) << "\"2\" is no true flag";
  EXPECT_EQ(box(page, 11)->currentIndex(), 1);
  EXPECT_EQ(box(page, 11)->itemText(1), QStringLiteral("H.264 / AVC"));
  EXPECT_EQ(box(page, 19)->currentIndex(), -1);
  EXPECT_EQ(box(page, 18)->currentIndex(), 0) << "not a number reads as 0";
  EXPECT_EQ(box(page, 4)->count(), 0) << "missing item";
  EXPECT_EQ(box(page, 24)->count(), 0) << "missing group";

  ASSERT_TRUE(apply(page));
  EXPECT_FALSE(page.NeedReloadMedia) << "loading is no change of a choice";
  // Both odd element names become Filter, each with the five attributes in the fixed order. A text
  // that was missing is written empty, and the flag "2", read as false, becomes 0.
  EXPECT_EQ(dump("Codecs.Video.AVC"),
            (QStringList{QStringLiteral("sel=1"), QStringLiteral("Filter:Name=,Path=,Clsid=,IsInternal=1,IsCustom=1,"),
                         QStringLiteral("Filter:Name=H.264 / AVC,Path=/opt/a b/dec.so,Clsid={h264},IsInternal=0,IsCustom=0,")}));
  // The 5 of the document is not kept: with one candidate the box had no selection, and that -1 is
  // what gets written.
  EXPECT_EQ(dump("Codecs.Audio.AAC"), (QStringList{QStringLiteral("sel=-1"), kBuiltIn}));
  EXPECT_EQ(dump("Codecs.Audio.DTS"), (QStringList{QStringLiteral("sel=0"), kBuiltIn}));
  EXPECT_EQ(dump("Codecs.Splitters.MKV"), QStringList{QStringLiteral("sel=-1")}) << "made in its group";
  EXPECT_FALSE(exists("Codecs.DVD")) << "no group, nothing written";

  // A change of a choice asks for a reload.
  DirectShowPage again(&prefs, nullptr);
  again.Setup();
  // The stored selection is 1, so 0 is a real change. Choosing the current index again would not
  // do, as Qt sends no change signal for it.
  box(again, 11)->setCurrentIndex(0);
  EXPECT_TRUE(again.NeedReloadMedia);
  ASSERT_TRUE(apply(again));
  EXPECT_EQ(dump("Codecs.Video.AVC").first(), QStringLiteral("sel=0"));
}

TEST_F(CodecsTest, FilterListDeleteRemovesTheSelectedRowsWithTheirRecords) {
  DirectShowPage page(&prefs, nullptr);
  page.Setup();
  // The name repeats the Clsid, so the row that stays can be matched with its record.
  for (const char *c : {"{a}", "{b}", "{c}"}) page.Codecs(kCustomFiltersList).append(filter(c, QString::fromLatin1(c)));
  page.FillCodecCombos();
  // Qt treats a button inside a disabled parent as disabled, and click() on it does nothing, so
  // without this line the deletion would never run.
  page.findChild<QWidget *>(QStringLiteral("tsCustomCodecs"))->setEnabled(true);  // past the tab lock
  auto *list = page.findChild<QListWidget *>(QStringLiteral("lbCustomFilters"));
  auto *del = page.findChild<QPushButton *>(QStringLiteral("btnDeleteCustomFilter"));
  ASSERT_EQ(list->count(), 3);
  EXPECT_FALSE(del->isEnabled());
  list->item(0)->setSelected(true);
  // The chosen rows are not neighbours: once row 0 is gone, {c} has moved from row 2 to row 1. A
  // deletion that ignored the shift would miss it, so only {b} may be left.
  list->item(2)->setSelected(true);
  EXPECT_TRUE(del->isEnabled());
  del->click();
  ASSERT_EQ(page.Codecs(kCustomFiltersList).size(), 1);
  EXPECT_EQ(page.Codecs(kCustomFiltersList)[0].Clsid, QStringLiteral("{b}"));
  EXPECT_EQ(list->count(), 1);
  EXPECT_FALSE(del->isEnabled());
  ASSERT_TRUE(apply(page));
  // Unlike a format list, a filter list has no chosen candidate, so SelectedIndex reads as empty
  // text here rather than as a number.
  EXPECT_EQ(dump("Codecs.Custom"),
            (QStringList{QStringLiteral("sel="), QStringLiteral("Filter:Name={b},Path=,Clsid={b},IsInternal=0,IsCustom=1,")}));
  EXPECT_EQ(dump("Codecs.Blocked"), QStringList{QStringLiteral("sel=")});
}

// ------------------------------------------------------------------------------------------
// The custom codec windows

class CustomCodecsTest : public CodecsTest {
 protected:
  // The order matters: the base fills the store first, and the page reads it in Setup. The filter
  // source returns a copy of the test's own list, so the results do not depend on the decoders of
  // the machine.
  void SetUp() override {
    CodecsTest::SetUp();
    page = std::make_unique<DirectShowPage>(&prefs, nullptr);
    page->SetFilterSource([this] { return system; });
    page->Setup();
  }
  // Asks for exactly one row with this text, so a name listed twice, or removed by a search, fails
  // here.
  void select(CustomCodecsForm *form, const QString &name) {
    const auto found = form->Filters()->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    form->Filters()->setCurrentItem(found[0]);
  }
  void check(CustomCodecsForm *form, const char *format) {
    const auto found = form->Formats()->findItems(QString::fromLatin1(format), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << format;
    found[0]->setCheckState(Qt::Checked);
  }
  QStringList shown(CustomCodecsForm *form) {
    QStringList out;
    // count() includes hidden rows, so a search has to take rows out of the list; hiding them
    // would not pass.
    for (int i = 0; i < form->Filters()->count(); ++i) out << form->Filters()->item(i)->text();
    return out;
  }
  // Deliberately unsorted, with mixed case and three scripts, so that a record's place here
  // differs from its row in the window.
  CodecList system = {filter("{zeta}", QStringLiteral("Zeta video")), filter("{ru1}", QStringLiteral("декодер видео")),
                      filter("{alpha}", QStringLiteral("alpha Audio")), filter("{ru2}", QStringLiteral("ВИДЕО Кодек")),
                      filter("{gr}", QStringLiteral("ΣΊΣΥΦΟΣ audio"))};
  // Built in SetUp once the store is loaded. As a member of the derived class it is destroyed
  // before prefs, to which it holds a pointer.
  std::unique_ptr<DirectShowPage> page;
};

TEST_F(CustomCodecsTest, FiltersAreSortedAndSearchedWithCaseFoldingForEveryScript) {
  CustomCodecsForm *form = page->PrepareCustomCodecs(CodecTab::Video);
  form->Refill();
  // Case is ignored in sorting: by plain character codes the capital Z of "Zeta video" would come
  // before the small a of "alpha Audio".
  EXPECT_EQ(shown(form), (QStringList{QStringLiteral("alpha Audio"), QStringLiteral("Zeta video"),
                                      QStringLiteral("ΣΊΣΥΦΟΣ audio"), QStringLiteral("ВИДЕО Кодек"),
                                      QStringLiteral("декодер видео")}));
  struct Case {
    QString search;
    QStringList expected;
  };
  // The Greek case needs real case folding. The search ends in the final sigma ς, but lower-casing
  // the capital Σ letter by letter gives σ; folding turns both into σ. The first case also shows
  // that a match may lie anywhere in the name.
  const Case cases[] = {
      {QStringLiteral("ВИДЕО"), {QStringLiteral("ВИДЕО Кодек"), QStringLiteral("декодер видео")}},
      {QStringLiteral("кодек"), {QStringLiteral("ВИДЕО Кодек")}},
      {QStringLiteral("AUDIO"), {QStringLiteral("alpha Audio"), QStringLiteral("ΣΊΣΥΦΟΣ audio")}},
      {QStringLiteral("σίσυφος"), {QStringLiteral("ΣΊΣΥΦΟΣ audio")}},
      {QStringLiteral("nothing"), {}},
      {QString(), {QStringLiteral("alpha Audio"), QStringLiteral("Zeta video"), QStringLiteral("ΣΊΣΥΦΟΣ audio"),
                   QStringLiteral("ВИДЕО Кодек"), QStringLiteral("декодер видео")}},
  };
  for (const Case &c : cases) {
    form->SearchEdit()->setText(c.search);
    // Search is called directly, so the cases do not rest on which signal of the field starts it.
    form->Search(c.search);
    EXPECT_EQ(shown(form), c.expected) << c.search.toStdString();
  }
  // One blank left behind: the prompt again and every filter.
  form->SearchEdit()->setText(QStringLiteral(" "));
  form->Search(QStringLiteral(" "));
  QFocusEvent out(QEvent::FocusOut);
  // The event is sent by hand, so no shown window and no real keyboard focus are needed.
  QCoreApplication::sendEvent(form->SearchEdit(), &out);
  EXPECT_TRUE(form->SearchEdit()->text().isEmpty());
  EXPECT_EQ(form->SearchEdit()->placeholderText(), Translate("CustomF.Search"));
  EXPECT_EQ(shown(form).size(), system.size());
  // The chosen row names the record behind the search, not the row of the full list.
  form->SearchEdit()->setText(QStringLiteral("видео"));
  form->Search(QStringLiteral("видео"));
  // After the search this is row 1 of two, whereas row 1 of the full sorted list is "Zeta video".
  // Taking the row number as an index into the full list would add {zeta} instead of {ru1}.
  select(form, QStringLiteral("декодер видео"));
  EXPECT_FALSE(form->AddButton()->isEnabled()) << "no format checked";
  check(form, "AVC");
  EXPECT_TRUE(form->AddButton()->isEnabled());
  form->Add();
  ASSERT_EQ(page->Codecs(11).size(), 2);
  EXPECT_EQ(page->Codecs(11)[1].Clsid, QStringLiteral("{ru1}"));
}

TEST_F(CustomCodecsTest, AddPutsOneCopyIntoEveryCheckedListAndNeverTwice) {
  CustomCodecsForm *form = page->PrepareCustomCodecs(CodecTab::Splitters);
  QStringList formats;
  for (int i = 0; i < form->Formats()->count(); ++i) formats << form->Formats()->item(i)->text();
  // The rows are in alphabetical order, but the page keeps MKV at 4 and AVI at 6, so a row number
  // here is not a list number.
  EXPECT_EQ(formats, (QStringList{QStringLiteral("AVI"), QStringLiteral("DVD Navigator"), QStringLiteral("FLV"),
                                  QStringLiteral("MKV"), QStringLiteral("MP4, MOV"), QStringLiteral("MPEG"),
                                  QStringLiteral("OGG, OGM"), QStringLiteral("Real Media"), QStringLiteral("Windows Media")}));
  // The second round repeats the same add: each list grows from 1 to 2 in the first round and must
  // still hold 2 after the second.
  for (int round = 0; round < 2; ++round) {
    form = page->PrepareCustomCodecs(CodecTab::Splitters);
    form->Refill();
    // Cleared in each round, so the check below shows that Add asks for a reload even when the
    // filter was already there.
    page->NeedReloadMedia = false;
    select(form, QStringLiteral("Zeta video"));
    check(form, "MKV");
    check(form, "AVI");
    form->Add();
    for (int list : {4, 6}) {
      ASSERT_EQ(page->Codecs(list).size(), 2) << list << " round " << round;
      EXPECT_EQ(page->Codecs(list)[1], filter("{zeta}", QStringLiteral("Zeta video")));
      EXPECT_EQ(box(*page, list)->count(), 2);
      EXPECT_EQ(box(*page, list)->currentIndex(), 0) << "the selection is kept";
    }
    // List 0 was not checked, so it keeps only its built-in candidate.
    EXPECT_EQ(page->Codecs(0).size(), 1);
    EXPECT_TRUE(page->NeedReloadMedia) << "round " << round;
  }
  // The filter lists: one fixed, checked row; the prompt shows.
  form = page->PrepareCustomCodecs(CodecTab::Filters, kBlockedFiltersList);
  form->Refill();
  ASSERT_EQ(form->Formats()->count(), 1);
  EXPECT_EQ(form->Formats()->item(0)->text(), QStringLiteral("Blocked Filters"));
  EXPECT_EQ(form->Formats()->item(0)->checkState(), Qt::Checked);
  EXPECT_FALSE(form->Formats()->isEnabled());
  EXPECT_TRUE(form->SearchEdit()->text().isEmpty());
  select(form, QStringLiteral("alpha Audio"));
  // No check() call is needed: the only row is already checked, and the disabled list keeps it so.
  form->Add();
  ASSERT_EQ(page->Codecs(kBlockedFiltersList).size(), 1);
  EXPECT_EQ(page->findChild<QListWidget *>(QStringLiteral("lbBlockedFilters"))->count(), 1);
  EXPECT_TRUE(page->Codecs(kCustomFiltersList).isEmpty());
  // Written on OK as custom candidates.
  ASSERT_TRUE(apply(*page));
  // last() is the added record, since the built-in candidate stays first in the list.
  EXPECT_EQ(dump("Codecs.Splitters.AVI").last(),
            QStringLiteral("Filter:Name=Zeta video,Path=,Clsid={zeta},IsInternal=0,IsCustom=1,"));
  EXPECT_EQ(dump("Codecs.Blocked").last(),
            QStringLiteral("Filter:Name=alpha Audio,Path=,Clsid={alpha},IsInternal=0,IsCustom=1,"));
}

TEST_F(CustomCodecsTest, DeleteListsEachCustomFilterOnceAndRemovesItFromEveryFormatList) {
  // The same filter goes into three format lists, yet the window must offer it as one row and
  // remove all three copies.
  for (int list : {0, 4, 20}) page->Codecs(list).append(filter("{zeta}", QStringLiteral("Zeta video")));
  page->Codecs(4).append(filter("{alpha}", QStringLiteral("alpha Audio")));
  // The copy in the custom filters list must outlive the deletion, and "Greek", held only by the
  // blocked list, must not be offered at all.
  page->Codecs(kCustomFiltersList).append(filter("{zeta}", QStringLiteral("Zeta video")));
  page->Codecs(kBlockedFiltersList).append(filter("{gr}", QStringLiteral("Greek")));
  // A custom record without a Clsid must not take the built-in candidate (empty Clsid) along.
  page->Codecs(7).append(filter("", QStringLiteral("no id")));
  page->FillCodecCombos();
  {
    DelCustomCodecsForm form(page.get());
    QStringList rows;
    for (int i = 0; i < form.Filters()->count(); ++i) rows << form.Filters()->item(i)->text();
    // The rows follow the first appearance in the format lists and are not sorted: {zeta} from
    // list 0, {alpha} from list 4, the one without a Clsid from list 7.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Zeta video"), QStringLiteral("alpha Audio"), QStringLiteral("no id")}));
    EXPECT_FALSE(form.DeleteButton()->isEnabled());
    form.Filters()->item(0)->setSelected(true);
    form.Filters()->item(2)->setSelected(true);
    EXPECT_TRUE(form.DeleteButton()->isEnabled());
    form.Delete();
  }
  for (int i = 0; i < kFormatListCount; ++i) {
    for (const TCodecPr &r : page->Codecs(i)) EXPECT_NE(r.Clsid, QStringLiteral("{zeta}")) << i;
    // Fatal, because the next line reads the first record.
    ASSERT_FALSE(page->Codecs(i).isEmpty()) << i;
    EXPECT_EQ(page->Codecs(i)[0].Name, QStringLiteral("N/A")) << "built-in kept in " << i;
  }
  // List 4 held three records: the built-in one, {zeta} and {alpha}. Only {zeta} goes, and the box
  // must follow the list down to two.
  EXPECT_EQ(page->Codecs(4).size(), 2) << "alpha stays";
  EXPECT_EQ(box(*page, 4)->count(), 2);
  // The record without a Clsid is gone and the built-in one is still there, although both have an
  // empty Clsid, so a match on the Clsid alone is not enough to delete.
  EXPECT_EQ(page->Codecs(7).size(), 1);
  EXPECT_EQ(page->Codecs(kCustomFiltersList).size(), 1) << "the filter lists are not touched";
  EXPECT_EQ(page->Codecs(kBlockedFiltersList).size(), 1);
}

}  // namespace
