/*
 * Reads and writes two values under one key of the current user's registry store. Reading begins
 * with the struct's defaults and replaces a field only by a stored number that passes its range
 * check.
 */
#include "core/HwDecoderValues.h"

#include "platform/RegistryStore.h"

namespace {

qx::platform::RegistryStore &store() {
  return qx::platform::RegistryStore::instance(qx::platform::RegistryStore::Root::CurrentUser);
}

const QString kCompat = QStringLiteral("DXVACheckCompatibility");
const QString kOffForSD = QStringLiteral("DisableDXVA_SD");

}  // namespace

const QString &HwDecoderValues::Key() {
  static const QString key = QStringLiteral("SOFTWARE\\VO-Dudidi\\Filters\\MPC Video Decoder");
  return key;
}

bool HwDecoderValues::Stored() { return store().keyExists(Key()); }

THwDecoderValues HwDecoderValues::Read() {
  THwDecoderValues v;
  if (!Stored()) return v;
  // The range is checked before the cast to int, so a stored 4 or -1 leaves compatCheck at 3.
  if (const auto compat = store().readInteger(Key(), kCompat); compat && *compat >= 0 && *compat <= 3)
    v.compatCheck = int(*compat);
  if (const auto off = store().readInteger(Key(), kOffForSD); off && (*off == 0 || *off == 1)) v.offForSD = *off == 1;
  return v;
}

bool HwDecoderValues::Write(const THwDecoderValues &values) {
  const qx::platform::RegistryStore::Batch batch(store());
  if (!Stored() && !store().createKey(Key())) return false;
  const bool a = store().writeInteger(Key(), kCompat, values.compatCheck);
  // Written even when the first value was refused; the results are combined only afterwards.
  const bool b = store().writeInteger(Key(), kOffForSD, values.offForSD ? 1 : 0);
  return a && b;
}
