// Speed of `generate_client_pdf` for a full bank form: the sections of the Sovcombank pack carried
// by the interface (11 sections, 69 rows: three pages) with a value in every row, sent
// through the dispatcher as the generation page sends it, up to the written file. Run by hand:
// build/bench/form_pdf_bench [--benchmark_filter=...]. With VELLUMARK_BENCH_KEEP=1 the data
// folder is kept and its path printed, to look at the form.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "bench_app.h"
#include "dispatch/command_request.h"
#include "json/json.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// The request for the pack's form: the applicant section, then the pack's sections.
Json form_request() {
  std::ifstream file(fs::path(VELLUMARK_APP_SOURCE) / "src/lib/catalogue/banks/sovcom/pack.json");
  const Json pack = Json::parse(file);
  const char* samples[] = {"Лебедев Павел Ильич",
                           "12.03.1985",
                           "г. Санкт-Петербург, Невский проспект, д. 104, кв. 17",
                           "ООО «Балтийская строительная компания»",
                           "4510 123456",
                           "7 500 000 ₽",
                           "ведущий инженер-конструктор отдела проектирования",
                           "+7 (921) 123-45-67"};
  Json sections = Json::array();
  sections.push_back(
      {{"title", "Сведения о заявителе"},
       {"rows",
        {{{"label", "ФИО"}, {"value", samples[0]}},
         {{"label", "Телефон"}, {"value", samples[7]}},
         {{"label", "Объект кредитования"}, {"value", "квартира, вторичный рынок"}}}}});
  int n = 0;
  for (const Json& section : pack["sections"]) {
    Json rows = Json::array();
    if (section.contains("fields") && section["fields"].is_array()) {
      for (const Json& row : section["fields"]) {
        rows.push_back({{"label", row["label"]}, {"value", samples[n++ % 8]}});
      }
    }
    sections.push_back({{"title", section["title"]}, {"rows", rows}});
  }
  return {{"input",
           {{"client_id", "bench-client"},
            {"bank_id", "sovcom"},
            {"bank_name", "Совкомбанк"},
            {"form_note", "редакция: 2026-11-29"},
            {"sections", sections}}}};
}

struct Fixture {
  BenchApp bench{"form-pdf-bench"};
  std::string call(const std::string& name, Json payload) {
    return bench.call(name, std::move(payload)).value().get<std::string>();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The number of pages of a PDF written by cairo (one page object each).
int page_count(const fs::path& pdf) {
  std::ifstream file(pdf, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  const std::string text = bytes.str();
  const std::regex page("/Type /Page[^s]");
  return static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), page), std::sregex_iterator()));
}

void BM_GenerateClientPdf(benchmark::State& state) {
  Fixture& f = fixture();
  const Json request = form_request();
  std::string path;
  for (auto _ : state) path = f.call("generate_client_pdf", request);
  state.counters["pages"] = page_count(path);
  state.counters["bytes"] = static_cast<double>(fs::file_size(path));
}

BENCHMARK(BM_GenerateClientPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7);

}  // namespace
}  // namespace vellumark

BENCHMARK_MAIN();
