#include "main/screens/row.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace dorva {
namespace {

// A cut label shows at least this many characters of its end, or nothing.
constexpr std::size_t kLeastCutCharacters = 12;
constexpr std::string_view kEllipsis = "\u2026";

// The widths that labels of `widths` take within `room`: their own when all fit; otherwise the
// narrow ones keep theirs and the others share what is left equally.
std::vector<float> equal_shares(const std::vector<float>& widths, float room) {
  std::vector<float> shares = widths;
  if (std::accumulate(widths.begin(), widths.end(), 0.0f) <= room)
    return shares;
  std::vector<std::size_t> narrowest_first(widths.size());
  std::iota(narrowest_first.begin(), narrowest_first.end(), 0);
  std::ranges::sort(narrowest_first, {}, [&](std::size_t i) { return widths[i]; });
  float remaining = room;
  for (std::size_t k = 0; k < narrowest_first.size(); ++k) {
    const std::size_t i = narrowest_first[k];
    const float share = remaining / static_cast<float>(narrowest_first.size() - k);
    if (widths[i] > share) {
      for (std::size_t j = k; j < narrowest_first.size(); ++j)
        shares[narrowest_first[j]] = std::floor(share);
      break;
    }
    remaining -= widths[i];
  }
  return shares;
}

// "…" and the longest end of `text` that fits in `width`; empty when that end would hold fewer
// than a dozen characters.
std::string cut_to_end(std::string_view text, const TextStyle& style, float width) {
  std::vector<std::size_t> starts;  // of each character, in bytes
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
      starts.push_back(i);
  const auto cut_at = [&](std::size_t k) {
    return std::string(kEllipsis) + std::string(text.substr(starts[k]));
  };
  // The fewer characters are kept, the narrower the cut: find the most that fit.
  std::size_t low = 0, high = starts.size();  // the first character kept lies in [low, high)
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (label_size(cut_at(mid), style).x <= width) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  if (starts.size() - low < kLeastCutCharacters)
    return {};
  return cut_at(low);
}

}  // namespace

Row::Row(float height)
    : start_(ImGui::GetCursorPos()),
      height_(height),
      left_(start_.x),
      right_(ImGui::GetContentRegionMax().x) {}

Row::Row(float height, float right_width, const std::function<void(Row&)>& left) : Row(height) {
  measuring_ = true;
  left(*this);
  measuring_ = false;
  share_room(right_width);
  left_ = start_.x;
  left(*this);
}

Row::~Row() {
  // The row as one item of its full height, so what follows starts under it.
  ImGui::SetCursorPos(start_);
  ImGui::Dummy({0, height_});
}

void Row::share_room(float right_width) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float end = right_ - right_width - spacing;
  left_end_ = end;
  const float width = left_ - spacing - start_.x;  // the left part's, unwrapped
  float label_total = 0;
  std::vector<float> widths;
  for (const MeasuredLabel& l : labels_) {
    widths.push_back(l.width);
    label_total += l.width;
  }
  const float room = std::max(0.0f, end - start_.x - (width - label_total));
  const std::vector<float> shares = equal_shares(widths, room);
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    MeasuredLabel& l = labels_[i];
    if (shares[i] < l.width) {
      l.width = std::max(1.0f, shares[i]);
      l.wrap_width = l.width;
      l.height = label_size(l.text, l.style, l.width).y;
    }
    height_ = std::max(height_, l.height);
  }
}

void Row::from_right() {
  right_to_left_ = true;
}

void Row::place(ImVec2 size) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  float x;
  if (right_to_left_) {
    x = right_ - size.x;
    right_ = x - spacing;
  } else {
    x = left_;
    left_ = x + size.x + spacing;
  }
  if (!measuring_)
    ImGui::SetCursorPos({std::floor(x), std::floor(start_.y + (height_ - size.y) / 2)});
}

void Row::label(std::string_view text, const TextStyle& style) {
  if (right_to_left_) {
    right_label(text, style);
    return;
  }
  if (measuring_) {
    const ImVec2 size = label_size(text, style);
    labels_.push_back({std::string(text), style, size.x, size.y});
    place(size);
    return;
  }
  if (next_label_ >= labels_.size()) {
    place(label_size(text, style));
    dorva::label(text, style);
    return;
  }
  const MeasuredLabel& measured = labels_[next_label_++];
  place({measured.width, measured.height});
  if (!measured.wrap_width) {
    dorva::label(text, style);
    return;
  }
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + *measured.wrap_width);
  dorva::label(text, style);
  ImGui::PopTextWrapPos();
}

void Row::right_label(std::string_view text, const TextStyle& style) {
  const float room = right_ - left_;
  const ImVec2 size = label_size(text, style);
  if (size.x <= room) {
    place(size);
    dorva::label(text, style);
    return;
  }
  const std::string cut = cut_to_end(text, style, room);
  if (cut.empty())
    return;
  place(label_size(cut, style));
  dorva::label(cut, style);
}

bool Row::button(std::string_view caption, const ButtonStyle& style) {
  place(button_size(caption, style));
  return !measuring_ && dorva::button(caption, style);
}

void Row::progress_bar(float fraction, float width, std::string_view text) {
  if (left_end_ && !right_to_left_)
    width = std::max(0.0f, std::min(width, *left_end_ - left_));
  place({width, ImGui::GetFrameHeight()});
  if (measuring_)
    return;
  // The bar's own text would end at a "##" in a file name, so the text is drawn here, where the
  // toolkit puts it: after the fill, inside the bar, centred in its height.
  ImGui::ProgressBar(fraction, {width, 0}, "");
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const ImGuiStyle& style = ImGui::GetStyle();
  const char* end = text.data() + text.size();
  const ImVec2 size = ImGui::CalcTextSize(text.data(), end);
  const float fill_end = min.x + (max.x - min.x) * std::clamp(fraction, 0.0f, 1.0f);
  const float x = std::clamp(fill_end + style.ItemSpacing.x, min.x,
                             std::max(min.x, max.x - size.x - style.ItemInnerSpacing.x));
  const ImVec4 clip{min.x, min.y, max.x, max.y};
  ImGui::GetWindowDrawList()->AddText(
      ImGui::GetFont(), ImGui::GetFontSize(), {x, min.y + (max.y - min.y - size.y) * 0.5f},
      ImGui::GetColorU32(ImGuiCol_Text), text.data(), end, 0.0f, &clip);
}

}  // namespace dorva
