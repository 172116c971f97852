/*
 * Builds the JSON for opened projects, imported files and drops, with keys in the order they are
 * assigned, because ordered_json does not sort them. An optional value that is absent becomes
 * null, so the set of keys stays the same for each kind of answer.
 */
#include "desktop/project/project_answers.h"

namespace durira::project {

nlohmann::ordered_json opened_project_json(const OpenedProject& opened) {
  nlohmann::ordered_json json;
  json["root"] = opened.root;
  json["name"] = opened.name;
  json["document"] = opened.document;
  if (opened.autosave) {
    nlohmann::ordered_json unsaved;
    unsaved["snapshot"] = opened.autosave->snapshot;
    unsaved["tail"] = opened.autosave->tail;
    json["autosave"] = std::move(unsaved);
  } else {
    json["autosave"] = nullptr;
  }
  return json;
}

nlohmann::ordered_json imported_files_json(const std::vector<ImportedFile>& files) {
  // Made an array up front so that an empty input gives []; a default-constructed value would give
  // null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ImportedFile& file : files) {
    nlohmann::ordered_json item;
    item["originalName"] = file.original_name;
    // The bare nullptr converts to the other branch's JSON type, which makes it a JSON null.
    item["path"] = file.path ? nlohmann::ordered_json(*file.path) : nullptr;
    item["bytes"] = file.bytes ? nlohmann::ordered_json(*file.bytes) : nullptr;
    item["alreadyPresent"] = file.already_present;
    item["error"] = file.error ? nlohmann::ordered_json(*file.error) : nullptr;
    list.push_back(std::move(item));
  }
  return list;
}

nlohmann::ordered_json drop_without_project_json(const DropWithoutProject& drop) {
  nlohmann::ordered_json json;
  json["first"] = drop.first ? nlohmann::ordered_json(*drop.first) : nullptr;
  json["media"] = drop.media;
  json["others"] = drop.others;
  return json;
}

}  // namespace durira::project
