/*
 * Lets a test drive skin code through its interfaces and then read back what happened. The
 * services object registers itself globally, answers questions from plain fields the test fills
 * in, and appends commands, seeks and volumes to lists in call order. The host builds its widgets
 * once, in its constructor, and hands out pointers to them. Its panels read their colours from the
 * shared window state while painting, so a test resets that state first to be independent of
 * earlier ones. Mouse events are delivered synchronously, so results can be checked on the next
 * line.
 */
#pragma once
// A small stand-in for the player's main window and the rest of the player, for skin tests:
// FakeSkinServices records what the skin engine asks of the player; SkinTestHost is a window
// laid out like the main window (caption bar, video panel, control panel with the built-in
// rows, playlist panel with its bottom bar) offering the ISkinHost places.
#include "core/ModelManager.h"
#include "skin/BrandBorder.h"
#include "skin/BuiltinBars.h"
#include "skin/BuiltinLayout.h"
#include "skin/QXCaption.h"
#include "skin/SkinHost.h"
#include "skin/SkinServices.h"

#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

// Keep one alive at a time: the destructor clears the registration without checking which object
// is registered. Declare it before the widgets that use it, so that it is destroyed after them.
class FakeSkinServices : public ISkinServices {
 public:
  FakeSkinServices() { SetSkinServices(this); }
  ~FakeSkinServices() override { SetSkinServices(nullptr); }

  TModelManager models;
  TBlindNotifier notifier;
  // Kept apart so that a test can tell a command put in the queue from one run at once.
  QList<int> posted, executed;
  QString fileName;
  // Independent of the position and duration below, which are reported even while this is false.
  bool player = false;
  qint64 position = 0, duration = 0;
  QList<qint64> seeks;
  int volume = 0;
  QList<int> volumes;
  QList<qint64> bookmarks;
  QHash<QString, QString> settings;
  QHash<int, QString> chords;
  QList<int> keyLookups;
  QString programDir;
  QString title = QStringLiteral("clip.mkv");

  TModelManager *Models() override { return &models; }
  TBlindNotifier *Notifier() override { return &notifier; }
  void PostCommand(int id) override { posted << id; }
  void ExecuteCommand(int id) override { executed << id; }
  // Every lookup is logged, also for a command without a chord, which gets an empty string.
  QString KeyOf(int id) override {
    keyLookups << id;
    return chords.value(id);
  }
  QHash<QString, QString> texts;  // language texts by key; a key without one reads "[key]"
  // Asks contains() first, so a text deliberately set to empty stays empty and does not turn into
  // "[key]".
  QString Translate(const QString &key) override {
    return texts.contains(key) ? texts.value(key) : QStringLiteral("[") + key + QStringLiteral("]");
  }
  QString SettingText(const qx::settings::Row &row) override { return settings.value(qx::settings::KeyOf(row)); }
  QString ProgramDir() override { return programDir; }
  QString ExpandTitleTags(const QString &text) override {
    QString s = text;
    // Part seconds are dropped: 3725900 ms is 3725 s and reads 01:02:05.
    const auto clock = [](qint64 ms) {
      const qint64 sec = ms / 1000;
      return QStringLiteral("%1:%2:%3")
          .arg(sec / 3600, 2, 10, QLatin1Char('0'))
          .arg(sec / 60 % 60, 2, 10, QLatin1Char('0'))
          .arg(sec % 60, 2, 10, QLatin1Char('0'));
    };
    s.replace(QStringLiteral("{POS}"), clock(position));
    s.replace(QStringLiteral("{DUR}"), clock(duration));
    // A fixed time of day keeps the expected texts the same on every run.
    s.replace(QStringLiteral("{TIME}"), QStringLiteral("12:34"));
    // The title is put in last, so a tag that happens to stand in a file name is not expanded.
    s.replace(QStringLiteral("{TITLE}"), title);
    return s;
  }
  QString CurrentFileName() override { return fileName; }
  bool HasPlayer() override { return player; }
  qint64 PlayerPosition() override { return position; }
  qint64 PlayerDuration() override { return duration; }
  // The seek takes effect at once and is not limited to the duration, so a test sees exactly the
  // value that was asked for.
  void SetPlayerPosition(qint64 ms) override {
    seeks << ms;
    position = ms;
  }
  int GetVolume() override { return volume; }
  // The list keeps each request, also a repeated one; the field holds just the latest. No range is
  // applied here.
  void SetVolume(int v) override {
    volumes << v;
    volume = v;
  }
  QList<qint64> PlayingBookmarks() override { return bookmarks; }
};

class FakeVideoPanel : public QWidget, public ISkinVideoPanel {
 public:
  explicit FakeVideoPanel(QWidget *parent) : QWidget(parent) {}
  QImage skinLogo, cover;
  int logoShown = 0, cleared = 0;
  bool logoDrawn = false;
  bool showingCover = false;

  // Only stores the picture; it appears with the next repaint, for example the one ShowLogo asks
  // for.
  void SetSkinLogo(const QImage &logo) override { skinLogo = logo; }
  void ShowLogo() override {
    ++logoShown;
    showingCover = false;
    update();
  }
  // The cover stays in front of the skin logo until ShowLogo is called.
  void SetCover(const QImage &picture) override {
    cover = picture;
    showingCover = true;
    update();
  }
  void ClearLogo() override {
    ++cleared;
    logoDrawn = false;
  }
  void SetLogoDrawn(bool drawn) override { logoDrawn = drawn; }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), SkinWindowState().VideoPanelColor.isValid() ? SkinWindowState().VideoPanelColor
                                                                   : QColor(Qt::black));
    // A cover being shown comes first, then the skin's logo, then the built-in one. If the cover
    // itself is null, only the background is painted.
    QImage pic = showingCover ? cover : (!skinLogo.isNull() ? skinLogo : QImage(":/skin/LogoDefault"));
    // Centred without scaling. A picture larger than the panel gets a negative offset and is cut
    // on both sides: 140 pixels in a panel of 100 start at -20.
    if (!pic.isNull()) p.drawImage((width() - pic.width()) / 2, (height() - pic.height()) / 2, pic);
  }
};

class ColoredPanel : public QWidget {
 public:
  explicit ColoredPanel(QWidget *parent) : QWidget(parent) {}
  QColor color;

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), SkinWindowState().ControlPanelColor.isValid() ? SkinWindowState().ControlPanelColor
                                                                     : QColor(Qt::darkGray));
  }
};

class SkinTestHost : public QWidget, public ISkinHost {
 public:
  // The fixed heights leave 440 - 21 - 99 = 320 pixels for the middle, where the playlist takes
  // 180 of the 720 in width and the video the other 540.
  explicit SkinTestHost(bool withBorder = false) {
    resize(720, 440);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    caption = new TQXCaption(this);
    caption->setFixedHeight(21);
    caption->SetText(QStringLiteral("QX test window"));
    outer->addWidget(caption);
    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    video = new FakeVideoPanel(this);
    middle->addWidget(video, 1);
    playList = new QWidget(this);
    playList->setFixedWidth(180);
    auto *plLayout = new QVBoxLayout(playList);
    plLayout->setContentsMargins(0, 0, 0, 0);
    plLayout->setSpacing(0);
    grid = new QWidget(playList);
    grid->setAutoFillBackground(true);
    plLayout->addWidget(grid, 1);
    plBottom = new ColoredPanel(playList);
    plBottom->setFixedHeight(48);
    plLayout->addWidget(plBottom);
    middle->addWidget(playList);
    outer->addLayout(middle, 1);
    control = new ColoredPanel(this);
    control->setFixedHeight(99);
    auto *cl = new QVBoxLayout(control);
    cl->setContentsMargins(0, 0, 0, 0);
    standard = new ColoredPanel(control);
    advanced = new ColoredPanel(control);
    cl->addWidget(standard);
    cl->addStretch(1);
    cl->addWidget(advanced);
    outer->addWidget(control);
    standard->setFixedHeight(29);
    advanced->setFixedHeight(29);
    timeBar = new TTimeTrackBar(control);
    // Fills the gap between the two rows: 99 - 29 - 29 = 41. It is placed by hand and not by the
    // layout, so resizing the host does not resize it through the layout.
    timeBar->setGeometry(0, 29, 720, 41);
    timeBar->lower();
    volumeBar = new TVolumeTrackBar(advanced);
    volumeBar->setGeometry(28, 6, 65, 17);
    // Without this the caption would not have its full width yet when the next call places buttons
    // against its right edge.
    layout()->activate();
    CreateBuiltinButtons(standard, advanced, plBottom, caption, false);
    // Comes last because the border moves the window's existing children into its inner panel.
    if (withBorder) border = new TBrandBorder(this);
  }

  TQXCaption *caption;
  FakeVideoPanel *video;
  QWidget *playList, *grid, *plBottom, *control, *standard, *advanced;
  TTimeTrackBar *timeBar;
  TVolumeTrackBar *volumeBar;
  TBrandBorder *border = nullptr;
  int colorChanges = 0;
  QImage menuBg, menuIcons;
  QStringList notLoaded;  // what the user was told of skins the loader could not use

  QWidget *Window() override { return this; }
  TQXCaption *CaptionBar() override { return caption; }
  QWidget *ControlPanel() override { return control; }
  QWidget *StandardRow() override { return standard; }
  QWidget *AdvancedRow() override { return advanced; }
  QWidget *PlayListBottom() override { return plBottom; }
  TTimeTrackBar *TimeBar() override { return timeBar; }
  // Null unless the host was made with a border, so both cases can be tested.
  TBrandBorder *BrandBorder() override { return border; }
  void SkinNotLoaded(const QString &message) override { notLoaded << message; }
  ISkinVideoPanel *VideoPanel() override { return video; }
  int PlayListWidth() override { return playList->width(); }
  // The request is only recorded. The panel keeps its width, and PlayListWidth goes on reporting
  // the real one.
  void SetPlayListWidth(int width) override { playListWidthsSet << width; }
  QList<int> playListWidthsSet;
  bool IsFullScreen() override { return fullScreen; }
  bool fullScreen = false;
  // The grid is a plain widget that paints from its palette, so the colour has to be copied there;
  // the other panels look it up when they repaint. An invalid colour leaves the palette as it is.
  void SkinColorsChanged() override {
    ++colorChanges;
    QPalette pal = grid->palette();
    if (SkinWindowState().PlayListColor.isValid())
      pal.setColor(QPalette::Window, SkinWindowState().PlayListColor);
    grid->setPalette(pal);
    update();
  }
  void SetMenuPictures(const QImage &bg, const QImage &icons) override {
    menuBg = bg;
    menuIcons = icons;
  }
};

#include <QApplication>
#include <QMouseEvent>

// Mouse input sent straight to a widget (local coordinates).
namespace skinmouse {
// The event goes directly to the widget with no search for what lies under the point, so the point
// may be outside it, as in a drag that leaves a button.
inline void Send(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButton button,
                 Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
inline void Press(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
  Send(w, QEvent::MouseButtonPress, p, b, b);
}
inline void Move(QWidget *w, QPoint p, Qt::MouseButtons held = Qt::LeftButton) {
  // A move has no button of its own, only those held. The default is a drag with the left button;
  // pass Qt::NoButton for plain hovering.
  Send(w, QEvent::MouseMove, p, Qt::NoButton, held);
}
inline void Release(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
  // Qt reports the buttons still held after the event, so the released one is no longer among
  // them.
  Send(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}
inline void Click(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
  Press(w, p, b);
  Release(w, p, b);
}
}  // namespace skinmouse
