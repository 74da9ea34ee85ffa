#pragma once

#include "common/Updater.h"

namespace quolm::ui {

// The updater seam as the settings view sees it.
using quolm::UpdateDownloadEvent;
using quolm::UpdateHandle;
using quolm::Updater;

} // namespace quolm::ui
