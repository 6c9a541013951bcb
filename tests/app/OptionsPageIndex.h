#pragma once
// The options dialog's pages by name, for the X tests that open the dialog on one of them
// ("Config.ActivePage").
#include "options/OptionsForm.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace xprogram {

// The index of the options page named `name` in the dialog's page table; a test failure and 0
// when there is none.
inline int optionsPage(const char *name) {
  for (const qx::options::PageEntry &e : qx::options::PageTable())
    if (qstrcmp(e.name, name) == 0) return e.index;
  ADD_FAILURE() << "no options page " << name;
  return 0;
}

}  // namespace xprogram
