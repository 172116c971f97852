// The body of `app_diagnostics_save`: builds the report, asks where to save it, writes it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/base/result.h"
#include "desktop/diagnostics/report.h"
#include "desktop/host/dialogs.h"

namespace durira::diagnostics {

inline constexpr const char* kWriteFailed = "the file could not be written: ";

using SaveDialogFn = std::function<Result<std::optional<std::filesystem::path>>(const host::SaveDialog&)>;

// The saved file's path (none when it is not UTF-8 text), none when the dialog was cancelled, or
// the write failure's sentence.
Result<std::optional<std::string>> save_diagnostics(const EditorDiagnostics& editor, const std::string& browser_version,
                                                    const SaveDialogFn& dialog = host::save_file_dialog);

}  // namespace durira::diagnostics
