// The custom codec window in the real player on an X server, reached as a user does: expert
// mode lists the decoder page, and with the dialog's hidden options shown (F9) its codec-choice
// tabs open. The video decoders tab's button opens the window over the renderer's decoders; a
// decoder added there for a format is a choice of that format in the settings after OK.
// Screenshots are written beside the test (codecs_*.png).
#include "OptionsPageIndex.h"
#include "XProgram.h"

#include "core/SettingsSchema.h"

namespace S = qx::settings;
using namespace xprogram;

namespace {

class CodecWindows : public ProgramTest {
 protected:
  // The player with the options dialog open on the decoder page; the dialog's id.
  quint64 openDecoderPage(bool hiddenOptions, QProcess **program) {
    prepareSettings([&](CXMLPrefs &p) {
      S::FrontEnd_Expert.set(&p, true);
      S::Zarar_ShowExpertMode.set(&p, hiddenOptions);
      S::Config_ActivePage.set(&p, optionsPage("DirectShow"));
    });
    if (HasFatalFailure()) return 0;
    *program = start({});
    main = findWindow(QStringLiteral("Velvane"));
    if (!main) return 0;
    key(main, QStringLiteral("F10"));
    const quint64 d = findWindow(QStringLiteral("Settings"));
    if (d) {
      xsession::waitForFocus(d);
      xsession::peekUntil(d, QString(), QString(), dialogDrawn);
    }
    return d;
  }
  // The "Video" item of the codec-choice layout as the settings file holds it.
  QByteArray avcItem() {
    const QByteArray all = qxtest::readFile(dataFile(QStringLiteral("QX.xml")));
    const int video = all.indexOf("<Video", all.indexOf("<Codecs"));
    const int from = all.indexOf("<AVC", video), to = all.indexOf("</AVC>", from);
    return from >= 0 && to > from ? all.mid(from, to - from) : QByteArray();
  }
  // From the page's tab bar: `right` tabs on, then `tabs` focus steps into the page.
  void toTabControl(quint64 d, int right, int tabs) {
    key(d, QStringLiteral("Tab"));  // the page's tab bar
    for (int i = 0; i < right; ++i) key(d, QStringLiteral("Right"));
    for (int i = 0; i < tabs; ++i) key(d, QStringLiteral("Tab"));
  }
  quint64 main = 0;
};

// Into the video decoders tab: its eight choice boxes, then its button.
constexpr int kVideoTab = 2, kStepsToVideoButton = 9;

TEST_F(CodecWindows, HiddenOptionsOpenTheChoiceTabsAndTheCustomCodecWindowAddsAChoice) {
  QProcess *p = nullptr;
  const quint64 d = openDecoderPage(true, &p);
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  toTabControl(d, kVideoTab, kStepsToVideoButton);
  snapshot(d, QStringLiteral("codecs_video_tab"));
  key(d, QStringLiteral("space"));
  const quint64 c = findWindow(QStringLiteral("Custom decoders"));
  ASSERT_NE(c, 0u) << "the custom codec window did not open";
  xsession::waitForFocus(c);
  xsession::peekUntil(c, QString(), QString(), dialogDrawn);
  // The first decoder of the list, the first format (AVC, the list is sorted), then Add.
  key(c, QStringLiteral("Down"));
  key(c, QStringLiteral("Tab"));  // the search box
  key(c, QStringLiteral("Tab"));  // the formats
  key(c, QStringLiteral("space"));
  snapshot(c, QStringLiteral("codecs_window"));
  key(c, QStringLiteral("Return"));
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("Custom decoders"))) << "Add did not close the window";
  snapshot(d, QStringLiteral("codecs_video_tab_added"));
  // OK (Return would press the focused button again).
  const QRect g = windowGeometry(d);
  xdo({QStringLiteral("mousemove"), QString::number(g.x() + g.width() - 130), QString::number(g.y() + g.height() - 16),
       QStringLiteral("click"), QStringLiteral("1")});
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("Settings")));
  key(main, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  const QByteArray avc = avcItem();
  EXPECT_TRUE(avc.contains("IsCustom=\"1\"")) << avc.constData();
  EXPECT_TRUE(avc.contains("Clsid=\"{")) << avc.constData();
}

}  // namespace
