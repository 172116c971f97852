/*
 * Answers two commands that show a file dialog and then read or write subtitle text. Each handler
 * moves its call into work posted to app.blocking, where the dialog and the file access run and
 * the call is answered. Saving checks its arguments before posting, so a bad one is rejected
 * without a dialog. A dialog that returns no path resolves the call with null, not an error.
 */
#include "desktop/speech/subtitle_commands.h"

#include <memory>

#include "core/base/utf8.h"
#include "core/project/project_paths.h"
#include "core/project/text_file.h"
#include "desktop/app/app.h"
#include "desktop/host/dialogs.h"

namespace durira::speech {
namespace {

using ipc::Call;

struct Kind {
  std::string_view name;
  std::string_view filter;
};
constexpr Kind kKinds[] = {{"srt", "SubRip subtitles"}, {"vtt", "WebVTT subtitles"}, {"txt", "Text"}};

void subtitles_open(app::App& app, Call call) {
  // What a lambda captures by value is const in its body; through the shared pointer the body
  // still gets a Call it can change.
  app.blocking.post([owned = std::make_shared<Call>(std::move(call))] {
    Call& call = *owned;
    auto chosen = host::open_file_dialog({"Import captions", std::nullopt, {{"Subtitles", {"srt", "vtt"}}}});
    if (!chosen) return call.reject(chosen.error());
    // The result has two layers: the outer one is a dialog that failed, the inner one a dialog
    // that gave no path.
    if (!*chosen) return call.resolve(nullptr);
    const std::filesystem::path& path = **chosen;
    ASSIGN_OR_RETURN(auto text, read_text_file(path), call.rejecter());
    // A file name may hold bytes that are not UTF-8, so it is repaired before it goes into the
    // answer.
    call.resolve_ordered({{"fileName", utf8::repair(path.filename().string())}, {"text", std::move(text)}});
  });
}

void subtitles_save(app::App& app, Call call) {
  ASSIGN_OR_RETURN(auto name, call.text("name"), call.rejecter());
  ASSIGN_OR_RETURN(auto kind_text, call.text("kind"), call.rejecter());
  ASSIGN_OR_RETURN(auto text, call.text("text"), call.rejecter());
  // The dialog's title: what is being saved (captions unless the page says otherwise).
  ASSIGN_OR_RETURN(auto title, call.optional_text("title"), call.rejecter());
  // Points into kKinds, which lives as long as the program, so the posted work can keep the
  // pointer. The match is exact: "SRT" is rejected.
  const Kind* kind = nullptr;
  for (const Kind& k : kKinds)
    if (k.name == kind_text) kind = &k;
  if (!kind) return call.reject("a file is saved as srt, vtt or txt, not " + kind_text);
  app.blocking.post([kind, name = std::move(name), text = std::move(text),
                     title = std::move(title).value_or("Save captions"),
                     owned = std::make_shared<Call>(std::move(call))] {
    Call& call = *owned;
    host::SaveDialog dialog{title,
                            suggested_subtitle_name(name, kind->name),
                            std::nullopt,
                            {{std::string(kind->filter), {std::string(kind->name)}}}};
    ASSIGN_OR_RETURN(auto chosen, host::save_file_dialog(dialog), call.rejecter());
    if (!chosen) return call.resolve(nullptr);
    // The answer carries this path, which may differ from the chosen one: "/x/trip" saved as srt
    // is written and reported as "/x/trip.srt".
    const std::filesystem::path path = with_kind_extension(*chosen, kind->name);
    if (auto saved = save_text_file(path, text); !saved) return call.reject(saved.error().text());
    call.resolve(path_text(path));
  });
}

}  // namespace

std::string suggested_subtitle_name(std::string_view name, std::string_view kind) {
  const std::u32string scalars = utf8::decode_lossy(name);
  const std::string trimmed = utf8::encode(utf8::trim_white_space(scalars));
  std::string safe = trimmed.empty() ? std::string() : safe_file_name(trimmed);
  // The safe name of a text with nothing usable in it is a lone "_".
  if (safe == "_" && trimmed != "_") safe.clear();
  return (safe.empty() ? std::string("Untitled") : safe) + "." + std::string(kind);
}

std::filesystem::path with_kind_extension(const std::filesystem::path& chosen, std::string_view kind) {
  const std::string extension = chosen.extension().string();
  // extension() includes the dot, so a size above 1 means that something follows it to compare.
  if (extension.size() > 1 && utf8::equal_ignoring_ascii_case(std::string_view(extension).substr(1), kind))
    return chosen;
  std::filesystem::path path = chosen;
  // Appends to the full name; replace_extension would turn "notes.txt" into "notes.srt" instead of
  // "notes.txt.srt".
  path += "." + std::string(kind);
  return path;
}

void register_subtitle_commands(ipc::Dispatcher& dispatcher) {
  dispatcher.handle(ipc::Command::subtitles_open, subtitles_open);
  dispatcher.handle(ipc::Command::subtitles_save, subtitles_save);
}

}  // namespace durira::speech
