#pragma once
// Answers to the X questions the tests ask most (window searches, geometry, focus, names,
// screenshots) through the test process's own X connection, instead of a run of xdotool or
// ImageMagick's `import` for each: on this kind of machine every process started costs tens of
// milliseconds of CPU, and the tests ask while they wait, many times a second.
#include <QString>
#include <QStringList>

namespace xnative {

// When this process is on X and `program args` is one of the runs answered here
// (`xdotool search [--onlyvisible] --name P`, `getwindowgeometry --shell W`, `getwindowname W`,
// `getwindowfocus`, `getdisplaygeometry`; `import -window W|root FILE`), sets `out` to what
// that run would print and returns true; otherwise false, and the program is to be run.
// QX_TEST_XNATIVE=off in the environment runs the programs for every question.
bool answer(const QString &program, const QStringList &args, QString *out);

}  // namespace xnative
