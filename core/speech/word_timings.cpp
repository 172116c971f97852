/*
 * Builds timed words in two ways: by joining sub-word tokens that carry their own times, or by
 * dividing a segment's length among the words of plain text. Both the text and the timed-word
 * clean-up rest on drop_repeated_phrases, which returns indices, so each caller can pick from its
 * own list and keep what belongs to a word. Text is decoded to whole characters before it is
 * split, cut or measured, so a multi-byte letter counts once.
 */
#include "core/speech/word_timings.h"

#include <algorithm>
#include <cmath>

#include "core/base/utf8.h"

namespace durira::speech {

namespace {

bool is_word_start(char32_t c) { return c == U'\u2581' || utf8::is_white_space(c); }

std::string trimmed(std::string_view text) {
  auto chars = utf8::decode_lossy(text);
  return utf8::encode(utf8::trim_white_space(chars));
}

// The words of a text split at runs of white space.
std::vector<std::u32string> split_words(std::string_view text) {
  std::vector<std::u32string> words;
  std::u32string current;
  for (char32_t c : utf8::decode_lossy(text)) {
    if (utf8::is_white_space(c)) {
      if (!current.empty()) words.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // collected.
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

// Runs of one character longer than two cut to two.
std::u32string cut_runs(const std::u32string& word) {
  std::u32string out;
  for (char32_t c : word)
    if (out.size() < 2 || out[out.size() - 1] != c || out[out.size() - 2] != c) out += c;
  return out;
}

}  // namespace

std::vector<TimedWord> tokens_to_words(const std::vector<std::string>& tokens, const std::vector<float>& timestamps,
                                       const std::optional<std::vector<float>>& durations, double offset) {
  std::vector<TimedWord> words;
  size_t n = std::min(tokens.size(), timestamps.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string& token = tokens[i];
    if (token.empty()) continue;
    // Names in angle brackets are control tokens, not speech. The length check lets a bare "<>"
    // through as text.
    if (token.size() >= 3 && token.front() == '<' && token.back() == '>') continue;
    double s = timestamps[i] + offset;
    double e;
    if (durations) {
      double d = i < durations->size() ? (*durations)[i] : 0.0;
      // A missing, NaN or negative duration counts as zero, so a token never ends before it
      // starts.
      e = s + (std::isnan(d) ? 0.0 : std::max(d, 0.0));
    } else if (i + 1 < timestamps.size()) {
      e = timestamps[i + 1] + offset;
    } else {
      e = s + 0.2;
    }
    std::u32string chars = utf8::decode_lossy(token);
    bool starts_word = !chars.empty() && is_word_start(chars.front());
    size_t lead = 0;
    while (lead < chars.size() && is_word_start(chars[lead])) ++lead;
    std::string t = utf8::encode(std::u32string_view(chars).substr(lead));
    // A token without a leading marker continues the last word; the very first one opens a word
    // regardless, as there is nothing to extend.
    if (starts_word || words.empty()) {
      words.push_back({t, s, std::isnan(s) ? e : std::max(e, s)});
    } else {
      TimedWord& last = words.back();
      last.text += t;
      if (!std::isnan(e)) last.end = std::max(last.end, e);
    }
  }
  std::vector<TimedWord> kept;
  // Blank words are removed only now, because a lone marker may open a word whose letters arrive
  // in later tokens. That word then keeps the marker's start time.
  for (auto& w : words) {
    std::string text = trimmed(w.text);
    if (!text.empty()) kept.push_back({std::move(text), w.start, w.end});
  }
  return kept;
}

std::vector<size_t> drop_repeated_phrases(const std::vector<std::string>& words) {
  std::vector<size_t> keep;
  size_t n = words.size();
  size_t p = 0;
  while (p < n) {
    if (p + 1 == n) {
      keep.push_back(p);
      break;
    }
    bool won = false;
    // Longer phrases are tried first, from four words down to one, and each copy is compared with
    // the first. In "go on go on go on now" length 2 finds three copies, so indices 0 and 1 are
    // kept and p moves to 6.
    for (size_t length = 4; length >= 1 && !won; --length) {
      if (p + 2 * length > n) continue;
      size_t copies = 1;
      while (p + (copies + 1) * length <= n &&
             std::equal(words.begin() + p, words.begin() + p + length, words.begin() + p + copies * length))
        ++copies;
      // Two copies in a row are left alone; from three on, only the first is kept.
      if (copies >= 3) {
        for (size_t k = p; k < p + length; ++k) keep.push_back(k);
        p += copies * length;
        won = true;
      }
    }
    if (!won) keep.push_back(p++);
  }
  return keep;
}

std::string tidy_whisper_text(std::string_view text) {
  auto words = split_words(text);
  std::vector<std::string> texts;
  for (const auto& w : words) texts.push_back(utf8::encode(w));
  std::string out;
  // Repeats are searched before runs of letters are cut, so "Sooo" and "Soooo" count as different
  // words here although both end up as "Soo".
  for (size_t k : drop_repeated_phrases(texts)) {
    if (!out.empty()) out += ' ';
    out += utf8::encode(cut_runs(words[k]));
  }
  return out;
}

std::vector<TimedWord> spread_word_times(std::string_view text, double start, double end) {
  auto words = split_words(text);
  double total = 0;
  for (const auto& w : words) total += std::max<double>(w.size(), 1);
  // An end at or before the start gives a span of zero, so each word sits at the start time
  // instead of running backwards.
  double span = end - start > 0 ? end - start : 0;
  std::vector<TimedWord> out;
  double at = start;
  for (const auto& w : words) {
    // Each word gets a share by its number of characters: over 1.5 seconds "Thank you." splits 5
    // to 4, so "Thank" lasts 1.5 * 5 / 9.
    double lasts = total > 0 ? std::max<double>(w.size(), 1) * span / total : 0;
    out.push_back({utf8::encode(w), at, at + lasts});
    at += lasts;
  }
  return out;
}

std::vector<TimedWord> drop_repeated_words(const std::vector<TimedWord>& words) {
  std::vector<std::string> texts;
  for (const auto& w : words) texts.push_back(w.text);
  std::vector<TimedWord> out;
  // The kept copy retains its own times and is not stretched over the dropped ones: "go" at 0-1,
  // 5-6 and 9-10 becomes "go" at 0-1.
  for (size_t k : drop_repeated_phrases(texts)) out.push_back(words[k]);
  return out;
}

}  // namespace durira::speech
