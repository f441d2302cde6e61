// The company folder behind the local commands: machine settings, folder search and
// choice, the gate, the in-memory index with tree, recently changed files and search.
// One Tam per process; every method is thread-safe. The index is one immutable
// snapshot behind a lock: readers copy the pointer and work on it, a finished walk
// replaces it. Dropping the index (closed gate, new root) bumps a generation number,
// and a walk that started under an older generation or another root is thrown away.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/result.h"
#include "tam/gate.h"
#include "tam/search.h"
#include "tam/walk.h"
#include "tam/world.h"

namespace velkor::tam {

class Tam {
 public:
  explicit Tam(World world, WalkLimits limits = {}) : w_(std::move(world)), limits_(limits) {}

  // tam_rechner_lesen: the machine settings record (the empty record when there is none).
  Json rechner_lesen() const;
  // tam_ordner_suchen: folder candidates. Error "Die Suche nach dem Ordner wurde abgebrochen.".
  Result<Json> ordner_suchen() const;
  // tam_ordner_setzen: stores the folder that holds the path and answers its display
  // form; drops the index. Errors of find_root_for and write_settings, and "Die
  // Prüfung des Pfades wurde abgebrochen.".
  Result<Json> ordner_setzen(std::string_view eingabe);
  // tam_schleuse: the gate state record; forgets the gate memory. Never fails.
  Json schleuse();
  // tam_stand: NichtEingerichtet, WurzelUnerreichbar, Laeuft or Bereit. Never fails and
  // never shows counts while the gate is closed, not even the progress of a running walk.
  Json stand();
  // tam_index_bauen: null when done, or at once when a walk is running. Errors: the
  // gate's message, "Das Einlesen wurde abgebrochen.".
  Result<Json> index_bauen();
  // tam_baum: entries directly below `unter` (top level for none or ""). Never fails.
  Json baum(const std::optional<std::string>& unter);
  // tam_zuletzt_geaendert: files by change time, newest first, at most min(anzahl, 500).
  Json zuletzt_geaendert(int64_t anzahl);
  // tam_suchen. Errors: the gate's message, "Die Suche wurde abgebrochen.".
  Result<Json> suchen(std::string_view text, bool volltext);

  // For the file and listing commands: the root when the gate is open (the index is
  // dropped otherwise), and the index of that root, if one is built.
  Result<std::string> guard();
  std::shared_ptr<const FolderIndex> index_of(const std::string& root) const;
  void drop_index();
  bool building() const { return building_.load(); }

 private:
  std::shared_ptr<const FolderIndex> guarded_index();

  World w_;
  WalkLimits limits_;
  GateMemory gate_;
  mutable std::mutex mu_;
  std::shared_ptr<const FolderIndex> index_;  // guarded by mu_
  uint64_t generation_ = 0;                   // guarded by mu_
  std::atomic<bool> building_{false};
  std::atomic<uint64_t> progress_{0};
};

}  // namespace velkor::tam
