// The renderer library loaded ahead while the window is made, on a real X display: the load
// holds the dynamic loader's locks, and the window's first widgets must not wait for it.
#include "TestEnv.h"
#include "PlaybackTestSupport.h"

#include "core/Modules.h"
#include "playback/RendererPreload.h"

#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

TEST(RendererPreloadScreen, WindowIsMadeWhileTheLibraryLoads) {
  MakeProgramDir(QStringLiteral(KM_STUB_SLOW_FILE));
  const QString release = QStringLiteral(KM_STUB_RELEASE_FILE);
  QFile::remove(release);
  StartRendererPreload();
  ASSERT_TRUE(Modules().awaitRendererPreload);

  // A window shown and its first widget disabled, as the main window's creation does: this
  // asks for the accessibility bridge, which starts a thread.
  QWidget window;
  window.resize(200, 100);
  auto *button = new QWidget(&window);
  window.show();
  button->setEnabled(false);

  // Only now may the load end; had the window waited for it, the load gave up waiting first.
  QFile(release).open(QIODevice::WriteOnly);
  std::shared_ptr<void> handle = Modules().awaitRendererPreload();
  ASSERT_NE(handle, nullptr);
  auto released = reinterpret_cast<bool (*)()>(dlsym(handle.get(), "KMStub_ReleasedByFile"));
  ASSERT_NE(released, nullptr);
  EXPECT_TRUE(released()) << "making the window waited for the library's load";
  Modules().awaitRendererPreload = nullptr;
  Modules().whenRendererPreloadEnds = nullptr;
  QFile::remove(release);
}

}  // namespace
