// Stand-ins for the neighbours of the live map (the party, the vehicles, the
// live events, the field scene's transfer) that record what they are asked
// into one shared log, and a scope that links them into the map world.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/StreamUtils.h"
#include "world/ZGD_World.h"

namespace kestrel::testing {

// A distinct address standing for a character that is never looked into.
inline TZetgCharacter* CharacterToken(const void* address) {
  return static_cast<TZetgCharacter*>(const_cast<void*>(address));
}

using CallLog = std::vector<std::string>;

class FakeParty : public TZetgPartyLink {
 public:
  explicit FakeParty(CallLog& log) : log_(log) {}
  TZetgCharacter* Character() override { return CharacterToken(this); }
  int32_t MapId() const override { return mapId; }
  int32_t X() const override { return x; }
  int32_t Y() const override { return y; }
  int32_t PanX() const override { return panX; }
  int32_t PanY() const override { return panY; }
  void ResetPan() override {
    panX = kCentrePanX;
    panY = kCentrePanY;
    log_.push_back("reset pan");
  }
  void RefreshGraphic() override { log_.push_back("refresh graphic"); }
  void LeaveVehicleNow() override { log_.push_back("leave vehicle"); }
  void FaceDown() override { log_.push_back("face down"); }

  int32_t mapId = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t panX = 0;
  int32_t panY = 0;

 private:
  CallLog& log_;
};

class FakeVehicle : public TZetgVehicleLink {
 public:
  TZetgCharacter* Character() override { return CharacterToken(this); }
  int32_t MapId() const override { return mapId; }
  int32_t mapId = 0;
};

// Live events as plain spots; the list form holds each spot's ID and cell.
class FakeEvents : public TZetgMapEvents {
 public:
  explicit FakeEvents(CallLog& log) : log_(log) {}
  int Count() const override { return static_cast<int>(spots.size()); }
  TZetgEventSpot SpotAt(int index) const override { return spots[static_cast<size_t>(index)]; }
  TZetgCharacter* CharacterAt(int index) override { return CharacterToken(&spots[static_cast<size_t>(index)]); }
  void Clear() override {
    spots.clear();
    log_.push_back("clear events");
  }
  void GetOrAdd(int32_t id) override {
    spots.push_back(TZetgEventSpot{id});
    log_.push_back("add event " + std::to_string(id));
  }
  void RefreshPages() override { log_.push_back("refresh pages"); }
  void SaveToStream(TStream& stream) const override {
    WritePackedInt(stream, Count());
    for (const TZetgEventSpot& spot : spots) {
      WritePackedInt(stream, spot.Id);
      WritePackedInt(stream, spot.X);
      WritePackedInt(stream, spot.Y);
    }
  }
  void LoadFromStream(TStream& stream) override {
    spots.clear();
    const int32_t count = ReadPackedInt(stream);
    for (int32_t i = 0; i < count; ++i) {
      TZetgEventSpot spot;
      spot.Id = ReadPackedInt(stream);
      spot.X = ReadPackedInt(stream);
      spot.Y = ReadPackedInt(stream);
      spots.push_back(spot);
    }
  }

  std::vector<TZetgEventSpot> spots;

 private:
  CallLog& log_;
};

class FakeTransfer : public TZetgFieldTransfer {
 public:
  explicit FakeTransfer(CallLog& log) : log_(log) {}
  void SetTeleport(int32_t mapId, int32_t x, int32_t y, int32_t direction) override {
    log_.push_back("teleport " + std::to_string(mapId) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                   std::to_string(direction));
  }
  void ExecuteTeleport() override { log_.push_back("execute"); }

 private:
  CallLog& log_;
};

// Links stand-ins into the map world for the scope and unlinks them afterwards.
class ScopedWorldLinks {
 public:
  explicit ScopedWorldLinks(const TZetgWorldLinks& links) : old_(ZetgWorld) { ZetgWorld = links; }
  ~ScopedWorldLinks() { ZetgWorld = old_; }
  ScopedWorldLinks(const ScopedWorldLinks&) = delete;
  ScopedWorldLinks& operator=(const ScopedWorldLinks&) = delete;

 private:
  TZetgWorldLinks old_;
};

}  // namespace kestrel::testing
