// The twelve shared states of the editor. Each lives for the whole run, starts empty and guards its
// contents with its own lock; the family that owns a state fills in its contents.
#pragma once

#include <atomic>
#include <mutex>

#include "core/media/conversions.h"
#include "core/media/made_writes.h"
#include "core/media/media_fetch.h"
#include "core/media/proxy_writes.h"
#include "core/project/media_import.h"
#include "core/project/projects.h"
#include "desktop/closing/close_guard.h"
#include "desktop/export/export_state.h"
#include "desktop/net/net_state.h"
#include "desktop/speech/speech_state.h"
#include "desktop/updates/pending_update.h"
#include "desktop/voice/voice_state.h"

namespace durira::app {

// Network bridge: its HTTP clients, cancelled ids and running requests.
using Net = net::NetState;
// The open project, none at start.
using Projects = durira::Projects;
// Open exports by id, the last export folder and the id counter.
using Exports = exports::Exports;
// Paths dropped on the window while no project was open.
using LastDrop = durira::LastDrop;
// Streamed proxy writes by id.
using ProxyWrites = durira::ProxyWrites;
// Streamed made-file writes by id.
using MadeWrites = durira::MadeWrites;
// Running stock-clip fetches by id.
using MediaFetches = durira::MediaFetches;
// Running conversions by media path.
using Conversions = durira::Conversions;
// Stops a window close while the page has unsaved work; disarmed at start.
using CloseGuard = closing::CloseGuard;
// The pending update, none at start.
using Updates = updates::Updates;
// Speech packs and the speech worker, idle at start.
using Speech = speech::Speech;
// The voice worker, idle at start.
using Voices = voice::Voices;

// Members are created in declaration order, which is the registration order.
struct States {
  Net net;
  Projects projects;
  Exports exports;
  LastDrop last_drop;
  ProxyWrites proxy_writes;
  MadeWrites made_writes;
  MediaFetches media_fetches;
  Conversions conversions;
  CloseGuard close_guard;
  Updates updates;
  Speech speech;
  Voices voices;
};

}  // namespace durira::app
