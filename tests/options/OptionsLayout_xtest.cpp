// How the options dialog looks with the English texts the player ships: every page fits the
// dialog's width at its smallest size (no page scrolls sideways), the dialog cannot be made
// smaller than that, the Languages tab has no second OK button, an unused DVD folder field is
// not coloured as an error, and the skin list's unselected rows read dark on white.
#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/DvdPage.h"
#include "options/OptionsForm.h"
#include "options/SkinListView.h"
#include "platform/Dialogs.h"

#include "TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace P = qx::platform;
namespace S = qx::settings;
using namespace qx::options;

namespace {

// Stands in for the real boxes so that no test waits on a modal window: a message returns the
// button passed last, and the choosers return nothing, as if cancelled.
class NoDialogs : public P::Dialogs {
 public:
  P::DialogButton message(QWidget *, const QString &, const QString &, P::DialogIcon, QList<P::DialogButton>,
                          P::DialogButton d) override {
    return d;
  }
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

// WCAG relative luminance of a colour.
double luminance(QRgb c) {
  // Turns one 0 to 255 channel into linear light: a straight line near black, a power curve above.
  // 0 gives 0, 255 gives 1, and 119 gives about 0.18.
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  // The weights add up to 1, so black comes out as 0 and white as 1.
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// Contrast ratio of two colours in either order, from 1 for equal ones to 21 for black on white.
// The added 0.05 keeps the divisor above zero. Grey 119 on white gives 1.05 / 0.2345, about 4.48.
double contrast(QRgb a, QRgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every test gets a new global Core over private folders. The dialogs object is a member, so the
// pointer handed to setDialogs stays valid for the whole test body.
class OptionsLayout : public ::testing::Test {
 protected:
  // A core object of its own with the defaults and the shipped English language file, so that
  // every text has the length the user sees.
  void SetUp() override {
    dir = qxtest::freshDir(QStringLiteral("layout"));
    QDir().mkpath(dir + QStringLiteral("/Langs"));
    // QFile::copy does not overwrite, so this relies on the folder being new. It stops the test
    // when the shipped file is missing.
    ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/Langs/english.txt"),
                            dir + QStringLiteral("/Langs/english.txt")));
    // Both variables must be in place before the core is constructed; set later, they could not
    // steer the folders it picks up while it starts.
    qputenv("QX_PROGRAM_DIR", dir.toUtf8());
    qputenv("XDG_DATA_HOME", qxtest::freshDir(QStringLiteral("xdg")).toUtf8());
    Core = new TCore(QStringList{QStringLiteral("QX")});
    ASSERT_NE(Core->Prefs, nullptr);
    S::FrontEnd_Language.set(Core->Prefs.get(), QStringLiteral("english"));
    Core->LangMgr->Load(QStringLiteral("english"));
    // A probe of one known text. Without it a failed load would let the width checks below measure
    // the wrong strings.
    ASSERT_EQ(Translate("Config.0"), QStringLiteral("Interface")) << "the English texts are not loaded";
    P::setDialogs(&dialogs);
  }
  void TearDown() override {
    // Withdrawn before the fixture, and the dialogs object in it, is destroyed.
    P::setDialogs(nullptr);
    // TearDown also runs after an ASSERT in SetUp has failed, when there may be no core to
    // destroy. Clearing the pointer afterwards keeps the next test from seeing a deleted object.
    if (Core) {
      Core->Destroy(false);
      delete Core;
      Core = nullptr;
    }
  }
  QString dir;
  NoDialogs dialogs;
};

TEST_F(OptionsLayout, EveryPageFitsTheWidthOfTheDialogAtItsSmallestSize) {
  S::FrontEnd_Expert.set(Core->Prefs.get(), true);  // the two expert pages too
  OptionsForm form(Core->Prefs.get());
  form.show();
  const QSize opened = form.size();
  EXPECT_EQ(form.minimumSize(), opened) << "the dialog opens at its smallest size";
  form.resize(300, 200);
  // A resize of a shown window may be answered later by the window system, hence the wait. Its
  // result is not checked: if the size stays at 300 x 200, the comparison below reports it.
  qxtest::spinUntil([&] { return form.size() != QSize(300, 200); }, 2000);
  EXPECT_EQ(form.size(), opened) << "the dialog shrank below the size its pages are laid out for";

  for (const PageEntry &e : PageTable()) {
    // Entries without a maker have no page to lay out.
    if (!e.make) continue;
    form.ShowPage(e.index);
    auto *scroll = form.findChild<QScrollArea *>(QStringLiteral("PageScroll") + QString::fromLatin1(e.name));
    ASSERT_NE(scroll, nullptr) << e.name;
    // Tabs of a page lay out at their own widths: each is shown once.
    const QList<QTabWidget *> tabs = scroll->widget()->findChildren<QTabWidget *>();
    // A page without tabs still gets one pass. Where tab widgets exist, only the first one found
    // is stepped through.
    const int tabCount = tabs.isEmpty() ? 1 : tabs.first()->count();
    for (int t = 0; t < tabCount; ++t) {
      if (!tabs.isEmpty()) tabs.first()->setCurrentIndex(t);
      // The newly chosen tab must be laid out before its width is read.
      QApplication::processEvents();
      // The minimum width is compared as well as the scroll bar, so a failure tells by how many
      // pixels the page is too wide.
      const int needed = scroll->widget()->minimumSizeHint().width();
      EXPECT_LE(needed, scroll->viewport()->width()) << e.name << " tab " << t << " needs " << needed << " px";
      EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << e.name << " tab " << t << " scrolls sideways";
    }
  }
}

// Two forms are built one after the other because the pack is put on disk between them, and the
// second form has to start with it there.
TEST_F(OptionsLayout, TheIconsAreaShowsOnlyWithAPackAndTheTypesShowTheirIcons) {
  auto typeList = [](OptionsForm &form) { return form.Page(9)->findChild<QListWidget *>(QStringLiteral("clbFileTypes")); };
  // The separator is part of the search, so "AVI" finds "AVI - ..." but not a longer name that
  // merely starts with AVI. A type not in the list gives a null image, which the callers check
  // for.
  auto iconOf = [](QListWidget *l, const QString &id) {
    const QList<QListWidgetItem *> found = l->findItems(id + QStringLiteral(" - "), Qt::MatchStartsWith);
    return found.isEmpty() ? QImage() : found.first()->icon().pixmap(32, 32).toImage();
  };
  {
    // No pack beside the program: no empty boxes, the type list takes the page's width, and
    // every type shows the program's own icon.
    OptionsForm form(Core->Prefs.get());
    form.show();
    form.ShowPage(9);
    QApplication::processEvents();
    auto *icons = form.Page(9)->findChild<QGroupBox *>(QStringLiteral("gbIcons"));
    ASSERT_NE(icons, nullptr);
    EXPECT_FALSE(icons->isVisible());
    QListWidget *l = typeList(form);
    // Three quarters leaves room for margins yet fails when the hidden group still takes its share
    // of the row.
    EXPECT_GE(l->width(), form.Page(9)->width() * 3 / 4) << "the list leaves room for a hidden group";
    EXPECT_FALSE(iconOf(l, QStringLiteral("AVI")).isNull());
  }
  // A pack: its list and author notes show, and the types take their icons from it.
  const QString pack = dir + QStringLiteral("/Icons/Green");
  QDir().mkpath(pack);
  QImage green(32, 32, QImage::Format_ARGB32);
  green.fill(Qt::green);
  // The pack consists of this one plain green picture, so any green found in the type list must
  // have come from it.
  ASSERT_TRUE(green.save(pack + QStringLiteral("/0.png")));
  OptionsForm form(Core->Prefs.get());
  form.show();
  form.ShowPage(9);
  QApplication::processEvents();
  auto *icons = form.Page(9)->findChild<QGroupBox *>(QStringLiteral("gbIcons"));
  EXPECT_TRUE(icons->isVisible());
  EXPECT_EQ(form.Page(9)->findChild<QListWidget *>(QStringLiteral("lbIcons"))->count(), 1);
  const QImage avi = iconOf(typeList(form), QStringLiteral("AVI"));
  ASSERT_FALSE(avi.isNull());
  // The centre pixel is taken, away from edges that scaling could blend.
  EXPECT_EQ(QColor(avi.pixel(16, 16)), QColor(Qt::green));
}

TEST_F(OptionsLayout, EveryCheckBoxOfTheSubtitlesTabSaysWhatItSwitches) {
  OptionsForm form(Core->Prefs.get());
  form.show();
  form.ShowPage(8);
  auto *tabs = form.Page(8)->findChild<QTabWidget *>();
  ASSERT_NE(tabs, nullptr);
  // Children of a tab that is not current are not visible, so without this the loop would skip all
  // the boxes and check nothing.
  tabs->setCurrentIndex(1);
  QApplication::processEvents();
  const QList<QCheckBox *> boxes = tabs->widget(1)->findChildren<QCheckBox *>();
  ASSERT_FALSE(boxes.isEmpty());
  for (QCheckBox *box : boxes)
    if (box->isVisible()) EXPECT_FALSE(box->text().trimmed().isEmpty()) << box->objectName().toStdString() << " has no text";
}

TEST_F(OptionsLayout, TheDecoderPageShowsItsLockedTabsOnlyWhenTheyOpen) {
  // The expert setting is switched on here while the F9 setting stays off; the two are separate,
  // and this test is about the second.
  S::FrontEnd_Expert.set(Core->Prefs.get(), true);
  S::Zarar_ShowExpertMode.set(Core->Prefs.get(), false);
  OptionsForm form(Core->Prefs.get());
  form.show();
  form.ShowPage(13);
  auto *tabs = form.Page(13)->findChild<QTabWidget *>();
  ASSERT_NE(tabs, nullptr);
  // Reads the titles afresh on each call, so it serves both before and after the switch.
  auto shownTabs = [&] {
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->isTabVisible(i)) texts << tabs->tabText(i);
    return texts;
  };
  EXPECT_EQ(shownTabs(), QStringList{Translate("tsInternalCodecs")}) << "locked tabs are covered";
  // The hidden options shown (F9): every tab, each with its name.
  S::Zarar_ShowExpertMode.set(Core->Prefs.get(), true);
  // The page is already built, so it has to be told to apply the changed setting; the same form
  // then shows all five tabs.
  form.Page(13)->UpdateHiddenOptions();
  const QStringList open = shownTabs();
  EXPECT_EQ(open.size(), 5);
  EXPECT_FALSE(open.contains(Translate("Config.Codecs.Locked")));
}

TEST_F(OptionsLayout, TheSwitchesOfTheInterfaceTabExplainThemselvesInTheirHints) {
  OptionsForm form(Core->Prefs.get());
  form.show();
  form.ShowPage(0);
  auto *tabs = form.Page(0)->findChild<QTabWidget *>();
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentIndex(1);
  QApplication::processEvents();
  QList<QWidget *> controls;
  // The caption-from-tags and task-bar switches have no hint of their own.
  for (QCheckBox *box : tabs->widget(1)->findChildren<QCheckBox *>())
    if (box->objectName() != QLatin1String("cbNameFromTags") && box->objectName() != QLatin1String("cbShowTackBarState")) controls << box;
  // Added by name through the binder, so it is checked whether or not it lies among the boxes of
  // this tab.
  controls << form.Page(0)->Binder().Control(QStringLiteral("cbTray"));
  for (QWidget *w : controls)
    if (w->isVisible()) EXPECT_FALSE(w->toolTip().trimmed().isEmpty()) << w->objectName().toStdString() << " has no hint";
  const QString logo = form.Page(0)->Binder().Control(QStringLiteral("cbShowSkinLogo"))->toolTip();
  // Taking all non-empty sections strips the outer slashes: "/tmp/app/" becomes "tmp/app". The
  // hint may therefore write the folder with or without a closing slash.
  EXPECT_TRUE(logo.contains(Core->GetExeDir().section(QLatin1Char('/'), 0, -1, QString::SectionSkipEmpty)))
      << logo.toStdString() << " does not name the program's folder";
  // A remaining placeholder would mean the folder was never filled into the text.
  EXPECT_FALSE(logo.contains(QLatin1String("%s")));
}

TEST_F(OptionsLayout, TheLanguagesTabShowsOneOkButton) {
  OptionsForm form(Core->Prefs.get());
  form.show();
  form.ShowPage(0);
  auto *tabs = form.Page(0)->findChild<QTabWidget *>();
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentIndex(2);
  QApplication::processEvents();
  int oks = 0;
  // The search covers the whole dialog, pages and button row alike. Ampersands marking the
  // shortcut letter, blanks and case are ignored, so "&Ok" counts too; buttons of pages not in
  // view do not.
  for (QPushButton *b : form.findChildren<QPushButton *>())
    if (b->isVisible() && b->text().remove(QLatin1Char('&')).trimmed().compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0) ++oks;
  EXPECT_EQ(oks, 1) << "the dialog's OK and one more on the Languages tab";
}

TEST_F(OptionsLayout, TheDvdFolderFieldIsColouredOnlyWhileItIsInUseAndFilled) {
  // The page is used without a dialog around it, and the last argument supplies the one name it
  // may offer. It need not be shown, since grab() renders it on request.
  DvdPage page(Core->Prefs.get(), nullptr, [] { return QStringList{QStringLiteral("Default")}; });
  page.Setup();
  page.resize(500, 400);
  auto *path = page.findChild<QLineEdit *>(QStringLiteral("edtPath"));
  auto *own = page.findChild<QRadioButton *>(QStringLiteral("rbUserDefined"));
  auto *last = page.findChild<QRadioButton *>(QStringLiteral("rbLastUsed"));
  ASSERT_TRUE(path && own && last);
  // The field's fill, inside its frame, right of any text.
  auto fill = [&] {
    const QImage shot = path->grab().toImage();
    // Eight pixels in from the right edge and half way down.
    return shot.pixel(shot.width() - 8, shot.height() / 2);
  };
  // The margin of 20 makes white, grey and slight tints count as neither pink nor green.
  auto pink = [](QRgb c) { return qRed(c) > qGreen(c) + 20; };
  auto green = [](QRgb c) { return qGreen(c) > qRed(c) + 20; };
  struct Case {
    const char *name;
    bool ownFolder;
    QString text;
    bool pink, green;
  } cases[] = {
      {"unused and empty", false, QString(), false, false},
      {"unused, a missing folder", false, QStringLiteral("/no/such/folder"), false, false},
      {"in use and empty", true, QString(), false, false},
      {"in use, a missing folder", true, QStringLiteral("/no/such/folder"), true, false},
      {"in use, a folder", true, dir, false, true},
  };
  for (const Case &c : cases) {
    (c.ownFolder ? own : last)->setChecked(true);
    path->setText(c.text);
    const QRgb shown = fill();
    EXPECT_EQ(pink(shown), c.pink) << c.name << ": " << std::hex << shown;
    EXPECT_EQ(green(shown), c.green) << c.name << ": " << std::hex << shown;
  }
}

TEST_F(OptionsLayout, UnselectedSkinRowsReadDarkOnWhite) {
  SkinListView list(SkinListView::Mode::Skins);
  list.resize(480, 400);
  // Two rows are needed: the first is selected below, and the second is the one measured.
  for (const char *name : {"a", "b"})
    list.AddSkin(QString::fromLatin1(name), QImage(), QStringLiteral("Skin ") + QLatin1String(name), QStringLiteral("by Ann"),
                 QStringLiteral("1.0 version"), QStringLiteral("www.example.org"), QStringLiteral("A comment of the skin"));
  list.setCurrentRow(0);
  list.show();
  QApplication::processEvents();
  const QImage shot = list.viewport()->grab().toImage();
  // The unselected second row below its title and author: version, link and comment.
  const int h = list.fontMetrics().height();
  // The second row starts one item height down. With items of 100 pixels and a line height of 15,
  // the scan runs from 134 to 198.
  const int top = list.ItemHeight() + 4 + 2 * h;
  const int bottom = std::min(2 * list.ItemHeight() - 2, shot.height() - 1);
  // Taken at the right end of the row, beyond the columns the scan covers, where the row's own
  // fill shows.
  const QRgb background = shot.pixel(shot.width() - 6, bottom - 1);
  // Starting from the background means that a row without any text ends with a contrast of 1 and
  // fails.
  QRgb darkest = background;
  for (int y = top; y <= bottom; ++y)
    for (int x = list.PreviewWidth() + 12; x < shot.width() - 6; ++x)
      if (luminance(shot.pixel(x, y)) < luminance(darkest)) darkest = shot.pixel(x, y);
  // 4.5 is the WCAG minimum for text of normal size. The darkest pixel stands for the text colour,
  // since smoothed edges are lighter than the strokes.
  EXPECT_GE(contrast(darkest, background), 4.5) << "text " << std::hex << darkest << " on " << background;
}

}  // namespace
