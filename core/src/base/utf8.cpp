/*
 * Reads UTF-8 through one classifier, utf8_step(), which the other functions call at each sequence
 * start. The lead byte fixes the sequence length and the allowed range of the first continuation
 * byte. next_char() decodes a valid step or yields U+FFFD for a broken one. is_valid_utf8() stops
 * at the first broken step, and repair_utf8() copies valid steps and writes replacement bytes for
 * broken ones.
 */
#include "base/utf8.h"

namespace vellumark {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
}  // namespace

Utf8Step utf8_step(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  // A byte below 0x80 is a whole character by itself.
  if (lead < 0x80) return {1, true};
  std::size_t length = 0;
  // The second byte's range rules out over-long forms, surrogates and values past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  // 0xC0 and 0xC1 fall to the else branch, because they could only begin over-long two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After E0 the next byte must be A0..BF, since lower values would be over-long. After ED it
    // must be 80..9F, since higher values would encode surrogates.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // After F0 the next byte must be 90..BF, since lower values would be over-long. After F4 it
    // must be 80..8F, since higher values would pass U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, false};
  }
  std::size_t k = 1;
  for (; k < length; ++k) {
    // A text that ends mid-sequence reports the k bytes seen so far as the broken piece.
    if (pos + k >= text.size()) return {k, false};
    const auto byte = static_cast<unsigned char>(text[pos + k]);
    if (byte < low || byte > high) return {k, false};
    // Only the first continuation byte has a narrowed range; every later one takes the full
    // 80..BF.
    low = 0x80;
    high = 0xBF;
  }
  return {length, true};
}

char32_t next_char(std::string_view text, std::size_t& pos) {
  const Utf8Step step = utf8_step(text, pos);
  if (!step.valid) {
    // A step of length 0 still moves one byte, so a loop over next_char() always ends.
    pos += step.length == 0 ? 1 : step.length;
    return kReplacement;
  }
  // The mask keeps the lead byte's payload bits for each length. For example, D0 B0 gives
  // 0xD0&0x1F=0x10, then (0x10<<6)|0x30=0x430.
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t value = static_cast<unsigned char>(text[pos]) & kLeadBits[step.length];
  for (std::size_t i = 1; i < step.length; ++i) {
    value = (value << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  }
  pos += step.length;
  return value;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = utf8_step(text, pos);
    if (!step.valid) return false;
    pos += step.length;
  }
  return true;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string repair_utf8(std::string_view bytes) {
  static constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Utf8Step step = utf8_step(bytes, pos);
    if (step.valid) {
      out.append(bytes.substr(pos, step.length));
    } else {
      out.append(kReplacementBytes);
    }
    // A broken piece of k bytes becomes a single replacement, and a byte that starts nothing moves
    // one byte.
    pos += step.length == 0 ? 1 : step.length;
  }
  return out;
}

}  // namespace vellumark
