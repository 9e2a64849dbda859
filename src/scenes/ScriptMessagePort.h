// The event interpreter's view of the program's message window and message pool.
#pragma once

#include "scenes/GameWindows.h"
#include "world/ZGD_World.h"

namespace kestrel {

// Answers over a message window and a pool (not owned).
class TZetScriptMessagePort : public TZetgMessagePort {
 public:
  TZetScriptMessagePort(TZetMessageWindow& window, TZetMessagePool& pool) : window_(window), pool_(pool) {}

  bool Visible() const override { return window_.Visible(); }
  int32_t CloseStep() const override { return window_.CloseStep; }
  bool KeptOpen() const override { return window_.KeptOpen; }
  int32_t LineCount() const override { return window_.LineCount(); }
  void Open() override { window_.Open(); }
  void OpenSingleLine() override { window_.OpenSingleLine(); }
  void Close() override { window_.Close(); }
  void Hide() override { window_.Hide(); }
  void AddLine(const std::string& text) override { window_.AddLine(text); }
  void AddChoice(const std::string& text) override { window_.AddChoice(text); }
  void SetCancelValue(int32_t value) override { window_.CancelValue = value; }
  void SetResult(const std::shared_ptr<TZetBranchSlots>& slots, int32_t slot) override {
    window_.ResultByte = TZetResultHandle(slots, slot);
  }
  void SetNumberInput(int32_t variable, int32_t digits) override { window_.SetNumberInput(variable, digits); }
  void SetInnPending(int32_t price) override {
    window_.InnPending = true;
    window_.InnPrice = price;
  }
  bool InnPending() const override { return window_.InnPending; }
  void ClearInnPending() override { window_.InnPending = false; }
  int32_t InnPrice() const override { return window_.InnPrice; }
  int32_t PooledLines() const override { return pool_.Count(); }
  std::string PopPooledLine() override { return pool_.PopFirst(); }

 private:
  TZetMessageWindow& window_;
  TZetMessagePool& pool_;
};

}  // namespace kestrel
