// Build-time tool: turns the built user-interface folder into a C++ source that carries every
// file Brotli-compressed, keyed "/<path relative to the folder>", together with the script hash
// that the page's content security policy needs.
//
// Usage: embed_assets <dist folder> <output .cpp>
//
// The page must be servable under a policy without 'unsafe-inline' scripts: the build fails when
// index.html holds an inline script, an inline style (a <style> element or a style attribute), an
// event-handler attribute, or refers to a file that the folder does not carry.

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Fault {
  std::string message;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Fault{"cannot open " + path.string()};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string brotli_compress(const std::string& data) {
  size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw Fault{"brotli compression failed"};
  }
  out.resize(size);
  return out;
}

// "'sha256-<standard base64 with padding>'" of the bytes.
std::string script_hash(const std::string& data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  unsigned char b64[64];
  int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n)) + "'";
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Tag {
  std::string name;                                             // lower case, without "/"
  std::vector<std::pair<std::string, std::string>> attributes;  // name lower case, raw value
  size_t end = 0;                                               // offset just past ">"
};

// Reads the tag that starts at `pos` (just after "<"). Attribute values may be quoted or bare.
Tag read_tag(std::string_view html, size_t pos) {
  Tag tag;
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
  };
  size_t i = pos;
  while (i < html.size() && !is_space(html[i]) && html[i] != '>' && html[i] != '/') ++i;
  tag.name = lower(html.substr(pos, i - pos));
  while (i < html.size() && html[i] != '>') {
    if (is_space(html[i]) || html[i] == '/') {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < html.size() && !is_space(html[i]) && html[i] != '=' && html[i] != '>' &&
           html[i] != '/')
      ++i;
    std::string name = lower(html.substr(start, i - start));
    while (i < html.size() && is_space(html[i])) ++i;
    std::string value;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        char quote = html[i++];
        size_t close = html.find(quote, i);
        if (close == std::string_view::npos) {
          throw Fault{"index.html: unterminated attribute value"};
        }
        value = std::string(html.substr(i, close - i));
        i = close + 1;
      } else {
        size_t vstart = i;
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
        value = std::string(html.substr(vstart, i - vstart));
      }
    }
    tag.attributes.emplace_back(std::move(name), std::move(value));
  }
  if (i >= html.size()) throw Fault{"index.html: unterminated tag <" + tag.name};
  tag.end = i + 1;
  return tag;
}

// Resolves a reference of the root page to a key, or "" for references that need no carried file.
std::string reference_key(std::string_view ref) {
  std::string value(ref);
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) {
    value.erase(0, 1);
  }
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
  if (value.empty() || value.front() == '#') return "";
  if (lower(value).starts_with("data:")) return "";
  value = value.substr(0, value.find_first_of("?#"));
  if (value.starts_with("./")) value.erase(0, 1);
  // Built as a new string: GCC 12 reports a false overlap (-Wrestrict) for an insert at the front.
  return value.starts_with("/") ? value : "/" + value;
}

struct PageCheck {
  std::vector<std::string> faults;
  std::vector<std::string> script_keys;  // the page's external scripts, in page order
};

PageCheck check_page(std::string_view html, const std::map<std::string, std::string>& files) {
  PageCheck check;
  size_t pos = 0;
  while ((pos = html.find('<', pos)) != std::string_view::npos) {
    if (html.substr(pos, 4) == "<!--") {
      size_t end = html.find("-->", pos + 4);
      pos = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    if (pos + 1 < html.size() &&
        (html[pos + 1] == '!' || html[pos + 1] == '/' || html[pos + 1] == '?')) {
      size_t end = html.find('>', pos);
      pos = end == std::string_view::npos ? html.size() : end + 1;
      continue;
    }
    if (pos + 1 >= html.size() || !std::isalpha(static_cast<unsigned char>(html[pos + 1]))) {
      ++pos;
      continue;
    }
    Tag tag = read_tag(html, pos + 1);
    pos = tag.end;
    bool has_src = false;
    for (const auto& [name, value] : tag.attributes) {
      if (name == "style") check.faults.push_back("inline style attribute on <" + tag.name + ">");
      if (name.starts_with("on")) {
        check.faults.push_back("inline script attribute " + name + " on <" + tag.name + ">");
      }
      if (name == "src" || name == "href") {
        std::string key = reference_key(value);
        if (key.empty()) continue;
        if (!files.contains(key)) {
          check.faults.push_back("<" + tag.name + "> refers to " + value +
                                 ", which is not carried");
        } else if (tag.name == "script" && name == "src") {
          check.script_keys.push_back(key);
        }
        if (tag.name == "script" && name == "src") has_src = true;
      }
    }
    if (tag.name == "style") check.faults.push_back("inline <style> element");
    if (tag.name == "script" || tag.name == "style") {
      size_t close = lower(html.substr(pos)).find("</" + tag.name);
      size_t body_end = close == std::string::npos ? html.size() : pos + close;
      std::string_view body = html.substr(pos, body_end - pos);
      bool blank = std::all_of(body.begin(), body.end(),
                               [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
      if (tag.name == "script" && (!has_src || !blank))
        check.faults.push_back("inline <script> element");
      pos = body_end;
    }
  }
  return check;
}

// A C++ string literal of arbitrary bytes; three-digit octal escapes never run into the next byte.
void write_literal(std::ostream& out, std::string_view bytes) {
  static const char* kOctal = "01234567";
  out << '"';
  size_t column = 0;
  for (unsigned char c : bytes) {
    if (column >= 60) {
      out << "\"\n    \"";
      column = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out << static_cast<char>(c);
      column += 1;
    } else {
      out << '\\' << kOctal[c >> 6] << kOctal[(c >> 3) & 7] << kOctal[c & 7];
      column += 4;
    }
  }
  out << '"';
}

void write_source(std::ostream& out, const std::map<std::string, std::string>& files,
                  const std::vector<std::string>& global_hashes) {
  out << "// Generated by embed_assets from the built user interface. Do not edit.\n"
         "#include \"web/embedded_assets.h\"\n\n"
         "namespace vellumark {\nnamespace {\n\n"
         "using namespace std::string_view_literals;\n\n";
  size_t index = 0;
  for (const auto& [key, data] : files) {
    std::string stored = brotli_compress(data);
    out << "// " << key << ": " << data.size() << " bytes, stored " << stored.size() << "\n";
    out << "constexpr std::string_view kFile" << index++ << " = ";
    write_literal(out, stored);
    out << "sv;\n\n";
  }
  out << "// Sorted by key, byte order.\nconstexpr EmbeddedFile kFiles[] = {\n";
  index = 0;
  for (const auto& [key, data] : files) {
    out << "    {";
    write_literal(out, key);
    out << "sv, kFile" << index++ << "},\n";
  }
  out << "};\n\nconstexpr std::string_view kGlobalHashes[] = {\n";
  for (const std::string& hash : global_hashes) {
    out << "    ";
    write_literal(out, hash);
    out << "sv,\n";
  }
  if (global_hashes.empty()) out << "    \"\"sv,\n";
  out << "};\n\n"
         "// The root page has no inline script or style, so its own list is empty.\n"
         "constexpr PageHashes kPageHashes[] = {{\"/index.html\"sv, {}}};\n\n"
         "}  // namespace\n\n"
         "EmbeddedAssetTable carried_asset_table() {\n"
         "  return {kFiles, std::span(kGlobalHashes, "
      << global_hashes.size() << "), kPageHashes};\n}\n\n}  // namespace vellumark\n";
}

int run(const fs::path& dist, const fs::path& output) {
  if (!fs::is_directory(dist)) throw Fault{"not a folder: " + dist.string()};
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    std::string key = "/" + fs::relative(entry.path(), dist).generic_string();
    files.emplace(key, read_file(entry.path()));
  }
  auto page = files.find("/index.html");
  if (page == files.end()) throw Fault{"the folder has no index.html"};
  PageCheck check = check_page(page->second, files);
  if (!check.faults.empty()) {
    std::string message = "index.html cannot be served under the content security policy:";
    for (const std::string& fault : check.faults) message += "\n  " + fault;
    throw Fault{message};
  }
  std::vector<std::string> hashes;
  for (const std::string& key : check.script_keys) hashes.push_back(script_hash(files.at(key)));

  std::ostringstream source;
  write_source(source, files, hashes);
  // Written only when changed, so an unchanged interface does not recompile the table.
  if (fs::exists(output) && read_file(output) == source.str()) return 0;
  fs::create_directories(output.parent_path());
  fs::path temporary = output;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << source.str();
    if (!out.flush()) throw Fault{"cannot write " + temporary.string()};
  }
  fs::rename(temporary, output);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_assets <dist folder> <output .cpp>\n";
    return 2;
  }
  try {
    return run(argv[1], argv[2]);
  } catch (const Fault& fault) {
    std::cerr << "embed_assets: " << fault.message << "\n";
  } catch (const std::exception& e) {
    std::cerr << "embed_assets: " << e.what() << "\n";
  }
  return 1;
}
