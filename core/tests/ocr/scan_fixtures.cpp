/*
 * Draws text pages with cairo and writes them as test documents. draw_page lays out the lines on
 * any cairo surface: a white field, black DejaVu Sans letters, margins and line spacing all scaled
 * from the page width. rendered_page runs it on an RGB image surface for the PNG writers, for
 * grey_page's byte buffer and for the pictures inside write_scanned_pdf. write_text_pages runs it
 * straight onto PDF pages as real text. Each writer passes cairo failures through check, so an
 * error arrives as an exception. The page functions only return fixed lines for those writers to
 * draw.
 */
#include "ocr/scan_fixtures.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

namespace vellumark::test_support {

namespace {

// A4 at 200 dots per inch, and in PDF points.
constexpr int kPixelWidth = 1654;
constexpr int kPixelHeight = 2339;
// A4 in PDF points at 72 points per inch: 595 x 842, the size of every text and scanned PDF page.
constexpr double kPointWidth = 595.0;
constexpr double kPointHeight = 842.0;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// Turns any status other than success into std::runtime_error naming the step and cairo's own
// text, so callers never need to look at a cairo status themselves.
void check(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string(what) + ": " + cairo_status_to_string(status));
  }
}

// A4 at 300 dots per inch, its letters of a form's usual size (about 10 points).
constexpr int kFinePixelWidth = 2480;
constexpr int kFinePixelHeight = 3508;
constexpr double kFineLettersAcross = 60;

// True when `line` is a rule drawn in characters ("=====", "-------"): five or more of '=', '-'
// and '_' and nothing else.
bool is_a_rule(const std::string& line) {
  // "=====" and "-=_-=" count as rules, while "----" (only four characters) and "=== =" (a space)
  // are drawn as text, as is an empty line.
  return line.size() >= 5 && line.find_first_not_of("=-_") == std::string::npos;
}

// Draws `lines` in black on white over a page `width` units wide, its letters a
// `letters_across`th of the width high.
void draw_page(cairo_t* cr, const PageLines& lines, double width, double height,
               double letters_across = 40) {
  // The whole page is painted white first, so text on both image and PDF pages sits on a white
  // field and does not rely on the surface's starting contents.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // With the default 40 on a 1654-pixel page, letters are 41.35 pixels high. The first baseline
  // sits at width / 10 = 165.4, the left margin at width / 12 ≈ 137.8, and each line moves down
  // 82.7.
  const double size = width / letters_across;
  cairo_set_font_size(cr, size);
  double y = width / 10;
  for (const std::string& line : lines) {
    if (is_a_rule(line)) {
      // A printed form's rule is a line, not a row of characters.
      cairo_set_line_width(cr, size / 12);
      // The rule is drawn a third of a letter above the baseline, about where the middle of the
      // letters falls, and runs from one twelfth to eleven twelfths of the width.
      cairo_move_to(cr, width / 12, y - size / 3);
      cairo_line_to(cr, width * 11 / 12, y - size / 3);
      cairo_stroke(cr);
    } else {
      cairo_move_to(cr, width / 12, y);
      cairo_show_text(cr, line.c_str());
    }
    // Rules and empty lines take a full line's room too, so an empty string leaves a blank gap, as
    // passport_main_page uses.
    y += size * 2;
  }
}

// The surface is RGB24, one 32-bit word per pixel with the top byte unused, and is returned as the
// owner of the pixels once the drawing is done.
Surface rendered_page(const PageLines& lines, int width = kPixelWidth, int height = kPixelHeight,
                      double letters_across = 40) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                  &cairo_surface_destroy);
  check(cairo_surface_status(surface.get()), "image surface");
  // The context is destroyed when the function returns, while the surface it drew on lives on in
  // the returned pointer.
  Context cr(cairo_create(surface.get()), &cairo_destroy);
  draw_page(cr.get(), lines, width, height, letters_across);
  check(cairo_status(cr.get()), "drawing");
  // The flush makes all drawing reach the pixel memory before grey_page reads it directly or cairo
  // writes it out.
  cairo_surface_flush(surface.get());
  return surface;
}

// Writes `count` A4 pages, page i carrying `page(i)` as real text.
void write_text_pages(const std::filesystem::path& path, std::size_t count,
                      const std::function<const PageLines&(std::size_t)>& page) {
  // A single context draws every page. Each cairo_show_page sends out the current page and starts
  // the next one on the same surface.
  Surface pdf(cairo_pdf_surface_create(path.c_str(), kPointWidth, kPointHeight),
              &cairo_surface_destroy);
  check(cairo_surface_status(pdf.get()), "PDF surface");
  Context cr(cairo_create(pdf.get()), &cairo_destroy);
  for (std::size_t i = 0; i < count; ++i) {
    // `page` hands back a reference, so whatever it refers to must stay alive until draw_page
    // returns.
    draw_page(cr.get(), page(i), kPointWidth, kPointHeight);
    cairo_show_page(cr.get());
  }
  check(cairo_status(cr.get()), "drawing the PDF");
  // The context is released before the surface is finished, and only the surface status after
  // finishing reports a failure to write the file.
  cr.reset();
  cairo_surface_finish(pdf.get());
  check(cairo_surface_status(pdf.get()), "writing the PDF");
}

}  // namespace

// Each of these page functions returns a fresh copy of fixed lines, in the order they are drawn
// from the top of the page.
PageLines passport_page() {
  return {
      "ПАСПОРТ ГРАЖДАНИНА РОССИЙСКОЙ ФЕДЕРАЦИИ",
      "Серия и номер 4509 123456",
      "Дата выдачи 15.03.2012",
      "Код подразделения 770-093",
      "СНИЛС 112-233-445 95",
      "ИНН 500100732259",
  };
}

PageLines passport_in_pairs_page() {
  return {
      "ПАСПОРТ ГРАЖДАНИНА",
      "РОССИЙСКОЙ ФЕДЕРАЦИИ",
      "Паспорт выдан ГУ МВД России по г. Москве",
      "Дата выдачи 15.03.2019",
      "Код подразделения 770-093",
      "Серия и номер: 45 18 123456",
      "Соколова Мария Андреевна",
      "Дата рождения 12.05.1990",
      "Место рождения: гор. Тула",
  };
}

PageLines passport_main_page() {
  return {
      "СОКОЛОВА",
      "АННА",
      "АНДРЕЕВНА",
      "Пол ЖЕН. Дата рождения 12.05.1990",
      "Место рождения ГОР. ТУЛА",
      "",
      "PNRUSSOKOLOVA<<ANNA<ANDREEVNA<<<<<<<<<<<<<<<",
      "4511234569RUS9005123F<<<<<<<8180614770001<96",
  };
}

// Two pages, each handed to the writers as a separate PageLines.
std::vector<PageLines> income_statement_pages() {
  return {
      {
          "СПРАВКА О ДОХОДАХ И СУММАХ НАЛОГА",
          "ФИЗИЧЕСКОГО ЛИЦА за 2026 год № 118",
          "Дата выдачи справки: 10.12.2026",
          "1. Данные о налоговом агенте",
          "ИНН 7714123459 КПП 771401001",
          "Работодатель: ООО Северный ветер",
          "2. Данные о получателе дохода",
          "ИНН 500100732259",
          "ФИО: Соколова Мария Андреевна",
          "Должность: главный специалист",
      },
      {
          "3. Доходы по ставке 13%",
          "Месяц Код дохода Сумма дохода",
          "01 2000 185 000,00",
          "02 2000 185 000,00",
          "Общая сумма дохода: 2 035 000,00",
          "Среднемесячный доход: 185 000,00 руб.",
          "Справка выдана для предоставления",
          "по месту требования",
          "Главный бухгалтер М.П.",
      },
  };
}

PageLines bank_form_statement_page() {
  return {
      "СПРАВКА О ДОХОДАХ",
      "по форме банка",
      "Сотрудник: Кравцов Олег Игоревич",
      "Работодатель: ООО Ладога-Сервис",
      "Должность: инженер-технолог",
      "Стаж в организации: 4 года",
      "Среднемесячный доход: 120 000,00 руб.",
      "Руководитель М.П.",
  };
}

PageLines employment_record_page() {
  return {
      "СВЕДЕНИЯ О ТРУДОВОЙ ДЕЯТЕЛЬНОСТИ,",
      "предоставляемые работнику работодателем",
      "Соколова Анна Андреевна, 12.05.1990",
      "Работодатель: ООО «Ромашка-Сервис» ИНН 7728012340",
      "КПП 772801001",
      "№ п/п  Дата  Сведения  Должность  Основание",
      "1  01.02.2020  Принята  бухгалтер  Приказ № 15-к",
      "2  01.03.2022  Переведена  главный бухгалтер",
  };
}

PageLines employment_record_with_transfer_page() {
  return {
      "СВЕДЕНИЯ О ТРУДОВОЙ ДЕЯТЕЛЬНОСТИ,",
      "предоставляемые работнику работодателем (СТД-Р)",
      "Соколова Анна Андреевна, 12.05.1990",
      "Работодатель: ООО «Ромашка-Сервис» ИНН 7728012340",
      "1. Дата: 01.02.2020",
      "Сведения: Принята на работу",
      "Должность: бухгалтер",
      "Основание: Приказ от 01.02.2020 № 15-к",
      "2. Дата: 01.03.2022",
      "Сведения: Переведена на другую работу",
      "Должность: главный бухгалтер",
      "Основание: Приказ от 01.03.2022 № 42-к",
  };
}

PageLines hinted_questionnaire_page() {
  return {
      "АНКЕТА ЗАЕМЩИКА",
      "ФИО (полностью): Соколова Анна Андреевна",
      "Место рождения (как в паспорте):",
      "Место работы (полное наименование): ООО «Ромашка»",
      "Должность (полностью): инженер-конструктор",
      "Стаж на текущем месте (лет): 4",
  };
}

PageLines questionnaire_page() {
  return {
      "АНКЕТА ЗАЕМЩИКА",
      "ФИО: Соколова Анна Андреевна",
      "Семейное положение:",
      "[ ] состоит в браке",
      "[x] не состоит в браке",
      "[ ] разведен(а)",
      "[ ] вдовец/вдова",
      "Место работы: ООО «Ромашка-Сервис», ИНН 7728012340",
      "Должность: главный бухгалтер",
  };
}

PageLines employment_certificate_page() {
  return {
      "СПРАВКА С МЕСТА РАБОТЫ",
      "Дана Соколовой Анне Андреевне в том, что она",
      "работает по настоящее время.",
      "Место работы: ООО «Вектор»",
      "Должность: старший экономист",
      "Справка выдана для предоставления",
      "по месту требования.",
      "Должность руководителя ______ / Петров П.П. /",
      "Лицо, подписавшее справку",
      "Должность: главный бухгалтер",
      "Должность ______ Подпись ______ ФИО ______",
  };
}

PageLines questionnaire_with_spouse_page() {
  return {
      "АНКЕТА ЗАЕМЩИКА",
      "ФИО: Соколова Анна Андреевна",
      "Место работы: ООО «Вектор»",
      "Должность: старший экономист",
      "Сведения о супруге",
      "ФИО: Соколов Петр Иванович",
      "Место работы: АО «Северсталь»",
      "Должность: инженер-технолог",
  };
}

PageLines record_ending_in_dismissal_page() {
  return {
      "СВЕДЕНИЯ О ТРУДОВОЙ ДЕЯТЕЛЬНОСТИ,",
      "предоставляемые работнику работодателем (СТД-Р)",
      "Соколова Анна Андреевна, 12.05.1990",
      "СНИЛС 112-233-445 95",
      "Работодатель: ООО «Ромашка-Сервис» ИНН 7728012340",
      "1. Дата: 01.02.2020",
      "Сведения: Принята на работу",
      "Должность: бухгалтер",
      "Основание: Приказ от 01.02.2020 № 15-к",
      "2. Дата: 15.08.2024",
      "Сведения: Уволена по собственному желанию",
      "Должность: бухгалтер",
      "Основание: Приказ от 15.08.2024 № 52-у",
  };
}

PageLines birth_certificate_page() {
  return {
      "РОССИЙСКАЯ ФЕДЕРАЦИЯ",
      "СВИДЕТЕЛЬСТВО О РОЖДЕНИИ",
      "Соколов",
      "фамилия",
      "Иван Андреевич",
      "имя, отчество",
      "родился(лась) 15.04.2015",
      "место рождения г. Тверь, Тверская область",
      "о чем 2015 года апреля месяца 20 числа",
      "составлена запись акта о рождении № 123",
      "Отец Соколов Андрей Петрович",
      "Мать Соколова Анна Андреевна",
      "Дата выдачи 22.04.2015",
  };
}

std::vector<std::uint8_t> grey_page(const PageLines& lines) {
  Surface page = rendered_page(lines);
  const unsigned char* data = cairo_image_surface_get_data(page.get());
  const int stride = cairo_image_surface_get_stride(page.get());
  // The result is row-major, 1654 x 2339 = 3,868,706 bytes, one grey byte per pixel.
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(kPixelWidth) * kPixelHeight);
  for (int y = 0; y < kPixelHeight; ++y) {
    // Rows are found through the stride, which may be wider than 4 × 1654 bytes, and each pixel is
    // read as a native 32-bit word with red in bits 16–23.
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < kPixelWidth; ++x) {
      const std::uint32_t p = pixels[x];
      // The weights 77, 150 and 29 sum to 256, so the shift by 8 keeps the range: white gives 255,
      // black 0, pure red (255 × 77) >> 8 = 76.
      grey[static_cast<std::size_t>(y) * kPixelWidth + x] = static_cast<std::uint8_t>(
          (((p >> 16) & 0xFF) * 77 + ((p >> 8) & 0xFF) * 150 + (p & 0xFF) * 29) >> 8);
    }
  }
  return grey;
}

void write_png_page(const std::filesystem::path& path, const PageLines& lines) {
  // Writes a 200-dpi colour PNG, 1654 x 2339, with letters a fortieth of the width high.
  Surface page = rendered_page(lines);
  check(cairo_surface_write_to_png(page.get(), path.c_str()), "writing the PNG");
}

void write_fine_png_page(const std::filesystem::path& path, const PageLines& lines) {
  // The same at 300 dpi, 2480 x 3508, with the smaller letters of kFineLettersAcross.
  Surface page = rendered_page(lines, kFinePixelWidth, kFinePixelHeight, kFineLettersAcross);
  check(cairo_surface_write_to_png(page.get(), path.c_str()), "writing the PNG");
}

void write_fitted_png_page(const std::filesystem::path& path, const PageLines& lines) {
  // The letters' height as a share of the width that lets the widest line and all the lines fit
  // the page's margins, never larger than a form's usual letters.
  Surface probe(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1), &cairo_surface_destroy);
  Context measure(cairo_create(probe.get()), &cairo_destroy);
  cairo_select_font_face(measure.get(), "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(measure.get(), 1);
  double widest = 0;
  for (const std::string& line : lines) {
    cairo_text_extents_t extents;
    cairo_text_extents(measure.get(), line.c_str(), &extents);
    widest = std::max(widest, extents.x_advance);
  }
  // usable_width = 2480 × 10/12 ≈ 2066.7 and usable_height = 3508 − 2 × 248 = 3012, matching
  // draw_page's side margins and a top margin repeated at the bottom. Fifty lines, for example,
  // cap the size at 3012 / 100 = 30.12.
  const double usable_width = kFinePixelWidth * (1 - 2.0 / 12);
  const double usable_height = kFinePixelHeight - 2.0 * kFinePixelWidth / 10;
  double size = kFinePixelWidth / kFineLettersAcross;
  // These guards keep an empty page, or one of empty lines, from dividing by zero; such a page
  // keeps the usual 41.3-pixel letters.
  if (widest > 0) size = std::min(size, usable_width / widest);
  if (!lines.empty())
    size = std::min(size, usable_height / (2.0 * static_cast<double>(lines.size())));
  // draw_page takes letters as a share of the width, so the width divided by the chosen size gives
  // back exactly that size.
  Surface page = rendered_page(lines, kFinePixelWidth, kFinePixelHeight, kFinePixelWidth / size);
  check(cairo_surface_write_to_png(page.get(), path.c_str()), "writing the PNG");
}

void write_scanned_pdf(const std::filesystem::path& path, const std::vector<PageLines>& pages) {
  Surface pdf(cairo_pdf_surface_create(path.c_str(), kPointWidth, kPointHeight),
              &cairo_surface_destroy);
  check(cairo_surface_status(pdf.get()), "PDF surface");
  Context cr(cairo_create(pdf.get()), &cairo_destroy);
  for (const PageLines& lines : pages) {
    Surface picture = rendered_page(lines);
    cairo_save(cr.get());
    // Each 1654 x 2339 picture is scaled by 595 / 1654 and 842 / 2339 to fill the whole point
    // page. The save and restore stop the scales from piling up from one page to the next.
    cairo_scale(cr.get(), kPointWidth / kPixelWidth, kPointHeight / kPixelHeight);
    cairo_set_source_surface(cr.get(), picture.get(), 0, 0);
    cairo_paint(cr.get());
    cairo_restore(cr.get());
    cairo_show_page(cr.get());
  }
  check(cairo_status(cr.get()), "drawing the PDF");
  cr.reset();
  cairo_surface_finish(pdf.get());
  check(cairo_surface_status(pdf.get()), "writing the PDF");
}

void write_text_pdf(const std::filesystem::path& path, const std::vector<PageLines>& pages) {
  // The lambda returns a reference into `pages`, which outlives the whole write.
  write_text_pages(path, pages.size(), [&](std::size_t i) -> const PageLines& { return pages[i]; });
}

// Writes `count` pages that all carry the same `lines` as real text.
void write_long_text_pdf(const std::filesystem::path& path, const PageLines& lines, int count) {
  write_text_pages(path, static_cast<std::size_t>(count),
                   [&](std::size_t) -> const PageLines& { return lines; });
}

// Writes one page of `width` x `height` points holding only a dark grey bar and no text. On A4 the
// bar would start at (59.5, 84.2) and measure 297.5 x 42.1.
void write_drawing_pdf(const std::filesystem::path& path, double width, double height) {
  Surface pdf(cairo_pdf_surface_create(path.c_str(), width, height), &cairo_surface_destroy);
  check(cairo_surface_status(pdf.get()), "PDF surface");
  Context cr(cairo_create(pdf.get()), &cairo_destroy);
  cairo_set_source_rgb(cr.get(), 0.2, 0.2, 0.2);
  cairo_rectangle(cr.get(), width / 10, height / 10, width / 2, height / 20);
  cairo_fill(cr.get());
  cairo_show_page(cr.get());
  check(cairo_status(cr.get()), "drawing the PDF");
  cr.reset();
  cairo_surface_finish(pdf.get());
  check(cairo_surface_status(pdf.get()), "writing the PDF");
}

}  // namespace vellumark::test_support
