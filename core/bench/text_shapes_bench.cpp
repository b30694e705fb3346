// Every function of the core that reads a card's value, a typed text or a document's text, on
// texts of 100 KB and of 1 MB of each shape that makes a pattern work hardest: runs of blanks, of
// line breaks, of digits and of a pattern's own pieces, each ending in a tail that fails the
// match. A function that reads in time linear in the text's length takes about ten times as long
// on the 1 MB text as on the 100 KB one, whatever its shape; a ratio far above ten names the
// shape on which it is not linear. The recognised text's reader, parse_ocr_fields(), runs on its
// own shapes (the labels it looks for among them), under "ocr/".
//
// Run by hand: build/test/bench/text_shapes_bench [--ten-megabytes] [--benchmark_filter=...];
// each row is named "<function>/<shape>/<size>".

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/log_line.h"
#include "base/log_names.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/version.h"
#include "base/web_address.h"
#include "desktop/opening.h"
#include "dispatch/bridge_message.h"
#include "documents/client_folders.h"
#include "documents/document_types.h"
#include "formwriter/application_pdf.h"
#include "formwriter/form_layout.h"
#include "formwriter/text_widths.h"
#include "formwriter/wrap_text.h"
#include "json/json.h"
#include "json/json_check.h"
#include "json/json_messages.h"
#include "net/log_address.h"
#include "ocr/ocr_fields.h"
#include "paths/file_names.h"
#include "paths/path_rules.h"

namespace vellumark {
namespace {

// A shape: a piece repeated up to the text's size, then a tail that fails what the piece began.
struct Shape {
  const char* name;
  std::string piece;
  std::string tail;
};

// The 20,992 unified ideographs of Chinese, Japanese and Korean, one after another.
std::string cjk_ideographs() {
  std::string text;
  for (char32_t c = 0x4E00; c <= 0x9FFF; ++c) append_utf8(text, c);
  return text;
}

// The shapes every function reads: runs of blanks, line breaks and digits, and the pieces the
// core's own readers look for (a name's full stops, a path's names, an address's marks, a
// version's dots, escapes a message quotes).
const std::vector<Shape>& core_shapes() {
  static const std::vector<Shape> shapes = {
      {"blanks", " ", "x"},
      {"line-breaks", "\n", "x"},
      {"digits", "1", "x"},
      {"dot-blank", ". ", "x"},
      // A name's end: what is taken off the end of a name is a run there.
      {"dot-blank-at-end", ". ", "."},
      {"path-names", "/ab", "\x01"},
      {"at-signs", "@", " x"},
      {"dashes", "12-", "x"},
      {"percent", "%4", "%"},
      {"version", "1.", "x"},
      {"quotes", "\"\\", "\x01"},
      {"cyrillic-blanks", "место работы ", "x"},
      // Every character of a script the form font lacks, each one once in 60 KB.
      {"distinct-characters", cjk_ideographs(), "x"},
  };
  return shapes;
}

// The recognised text's labels and marks, and the runs every pattern meets.
const std::vector<Shape>& ocr_shapes() {
  static const std::vector<Shape> shapes = {
      {"blanks", " ", "x"},
      {"line-breaks", "\n", "x"},
      {"digits", "1", "x"},
      {"dashes", "12-", "x"},
      {"at-signs", "@", " x"},
      {"employer-label", "место работы ", "x"},
      {"income-label", "доход ", "x"},
      {"passport-label", "паспорт серия ", "x"},
      {"issued-label", "выдан ", "x"},
      {"birth-place-label", "место рождения ", "x"},
      {"inn-label", "ИНН ", "x"},
      {"machine-zone", "<", "x"},
      {"date", "01.02.", "x"},
      {"status-ticks", "[x] женат ", "?"},
      {"marital-list", "холост женат разведён ", "?"},
      {"phone-pieces", "+7 (912) ", "x"},
      {"address-pieces", "a.", "@"},
      {"fill-in-line", "_", "x"},
      {"bracket-hints", "(", "x"},
      {"organisation", "ООО «", "x"},
      {"record-grounds", "приказ № 1 от ", "x"},
      {"amounts", "185 000 ", "x"},
  };
  return shapes;
}

constexpr std::size_t kKilobytes = 1024;
constexpr std::size_t kMegabyte = 1024 * kKilobytes;

std::string size_name(std::size_t size) {
  return size < kMegabyte ? std::to_string(size / kKilobytes) + "KB"
                          : std::to_string(size / kMegabyte) + "MB";
}

// `size` bytes of the shape's piece over and over (the last one cut where a character ends),
// then its tail.
std::string text_of(const Shape& shape, std::size_t size) {
  std::string text;
  text.reserve(size + shape.tail.size());
  while (text.size() + shape.piece.size() <= size) text += shape.piece;
  std::size_t cut = size - text.size();
  while (cut > 0 && (static_cast<unsigned char>(shape.piece[cut]) & 0xC0) == 0x80) --cut;
  text.append(shape.piece, 0, cut);
  return text + shape.tail;
}

// An opener that opens nothing and says so.
class NoOpener final : public Opener {
 public:
  Result<void> reveal(const std::filesystem::path&, RevealKind) override { return {}; }
  Result<void> open_url(const std::string&) override { return {}; }
  Result<void> open_file(const std::filesystem::path&) override { return {}; }
};

// The clients folder as the log knows it.
const LogFolders& log_folders() {
  static const LogFolders folders{{"/home/anna/Клиенты"}, {"/home/anna/.local/share/vellumark"}};
  return folders;
}

// Where the forms are written: a folder of the benchmark's own under the current one, removed
// when it ends.
const std::filesystem::path& written_form() {
  static const struct Folder {
    std::filesystem::path path;
    Folder() {
      std::string pattern = (std::filesystem::current_path() / "text-shapes-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } folder;
  static const std::filesystem::path form = folder.path / "form.pdf";
  return form;
}

// A function of the core given a text; what it gives is kept from the optimiser.
struct Reader {
  const char* name;
  std::function<void(const std::string&)> read;
};

template <class T>
void keep(T&& value) {
  benchmark::DoNotOptimize(value);
}

const std::vector<Reader>& core_readers() {
  static NoOpener opener;
  static const EstimatedWidths widths;
  static const std::vector<Reader> readers = {
      {"trim_unicode_space", [](const std::string& t) { keep(trim_unicode_space(t)); }},
      {"truncate_chars", [](const std::string& t) { keep(truncate_chars(t, t.size() - 1)); }},
      {"has_control_char", [](const std::string& t) { keep(has_control_char(t)); }},
      {"repair_utf8", [](const std::string& t) { keep(repair_utf8(t)); }},
      {"is_newer_version", [](const std::string& t) { keep(is_newer_version(t, "0.2.10")); }},
      {"trimmed_web_address", [](const std::string& t) { keep(trimmed_web_address(t)); }},
      {"web_address_scheme", [](const std::string& t) { keep(web_address_scheme(t)); }},
      {"address_for_log", [](const std::string& t) { keep(address_for_log("https://" + t)); }},
      {"private_name", [](const std::string& t) { keep(private_name(t)); }},
      // A refusal's line: the trail marks a client's folder, and the page's words quote it cut
      // short (as a message quotes the first characters of a name): each of the name's parts is
      // hidden wherever it stands.
      {"as_log_line/below-clients-folder",
       [](const std::string& t) {
         const std::string path = "/home/anna/Клиенты/" + t;
         keep(as_log_line("путь недоступен: " + path.substr(0, path.size() - 1) + " — look at " +
                              private_name(path),
                          log_folders()));
       }},
      {"as_log_line/outside-known-folders",
       [](const std::string& t) {
         keep(as_log_line("файл отклонён: " + t + " — refuse " + private_name(t), log_folders()));
       }},
      {"without_values",
       [](const std::string& t) {
         keep(without_values("invalid type: string " + quote_text(t) + ", expected a map"));
       }},
      {"check_file_name", [](const std::string& t) { keep(check_file_name(t)); }},
      {"sanitize_download_name", [](const std::string& t) { keep(sanitize_download_name(t)); }},
      {"client_folder_name", [](const std::string& t) { keep(client_folder_name(t)); }},
      {"strip_verbatim_prefix", [](const std::string& t) { keep(strip_verbatim_prefix(t)); }},
      {"check_path_syntax", [](const std::string& t) { keep(check_path_syntax("/" + t)); }},
      {"document_type_of", [](const std::string& t) { keep(document_type_of(t + ".pdf")); }},
      {"open_allowed_url",
       [](const std::string& t) { keep(open_allowed_url(opener, "mailto:a@b.ru?subject=" + t)); }},
      {"open_local_file",
       [](const std::string& t) { keep(open_local_file(opener, "/home/" + t + ".pdf")); }},
      // A card's value in the page's request to save the card, and the stored card's check.
      {"read_bridge_message",
       [](const std::string& t) {
         Json message = {
             {"cmd", "upsert_client"},
             {"args", {{"input", {{"id", "c1"}, {"stage", "new"}, {"profile", {{"note", t}}}}}}}};
         keep(read_bridge_message(dump_compact(message)));
       }},
      {"is_json_object_text",
       [](const std::string& t) {
         keep(is_json_object_text(dump_compact(Json{{"note", t}})));
       }},
      // A card's value on a bank's form.
      {"wrap_text", [](const std::string& t) { keep(wrap_text(t, 80.0f, 9.5f, widths)); }},
      {"upper_case", [](const std::string& t) { keep(upper_case(t)); }},
      {"render_application_pdf",
       [](const std::string& t) {
         const BlankForm form{"Банк", "Анкета заёмщика", "", {{"Доход", {{"Примечание", t}}}}};
         const Result<void> written = render_application_pdf(form, written_form());
         if (!written) throw std::runtime_error(written.error().trail);
       }},
  };
  return readers;
}

void run_reader(benchmark::State& state, const std::function<void(const std::string&)>& read,
                const std::string& text) {
  for (auto _ : state) read(text);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Each reader on each shape at each of `sizes`, as a row of its own.
void register_rows(const char* group, const std::vector<Reader>& readers,
                   const std::vector<Shape>& shapes, const std::vector<std::size_t>& sizes) {
  for (const Reader& reader : readers) {
    for (const Shape& shape : shapes) {
      for (std::size_t size : sizes) {
        const std::string name =
            std::string(group) + reader.name + "/" + shape.name + "/" + size_name(size);
        benchmark::RegisterBenchmark(name.c_str(), [&reader, &shape,
                                                    size](benchmark::State& state) {
          run_reader(state, reader.read, text_of(shape, size));
        })->Unit(benchmark::kMillisecond);
      }
    }
  }
}

const std::vector<Reader>& ocr_readers() {
  static const std::vector<Reader> readers = {
      {"parse_ocr_fields", [](const std::string& t) { keep(parse_ocr_fields(t)); }},
  };
  return readers;
}

}  // namespace
}  // namespace vellumark

int main(int argc, char** argv) {
  using namespace vellumark;
  // Large blocks are kept in the heap and used again, as small ones are, rather than mapped
  // afresh for every call: otherwise each 1 MB text pays for its new pages where the 100 KB one
  // reuses warm memory, and the ratio of the two says more of the allocator than of the reader.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  // "--ten-megabytes": each text of 10 MB too. A reader whose work outgrows the processor's
  // caches between 100 KB and 1 MB takes more than ten times as long on the larger text, though
  // it reads each byte a fixed number of times; from 1 MB to 10 MB it takes ten times as long
  // again, where one that is not linear takes far more.
  std::vector<std::size_t> sizes = {100 * kKilobytes, kMegabyte};
  if (argc > 1 && std::string_view(argv[1]) == "--ten-megabytes") {
    sizes.push_back(10 * kMegabyte);
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  register_rows("", core_readers(), core_shapes(), sizes);
  register_rows("ocr/", ocr_readers(), ocr_shapes(), sizes);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
