#pragma once
// The monthly income a recognised text states for its holder. A bank's form asks for the income of
// one month in whole roubles: a yearly sum, a total over months, a tax declaration's income or a
// statement's single credit taken for it would overstate or misstate what the holder earns.

#include <optional>
#include <string>
#include <string_view>

#include "ocr/document_layout.h"

namespace vellumark {

// The income `text` (valid UTF-8, the holder's lines of a document of `kind`) states, as
// "142 500 ₽/мес"; nullopt when it states none.
// - Labels, in order: "среднемесячный доход", "средний доход", "ежемесячный доход", "доход",
//   "заработная плата", "з/п", "сумма дохода", each as words of their own ("подоходный" and
//   "доходы" are none) at its first such place. An income tax certificate is read only for an
//   average ("среднемесячный", "средний"), else for its month rows when three or more give one
//   and the same amount (a steady salary); rows that differ (a bonus, a raise) give none.
// - A place on a line of a total or a year ("Общая сумма дохода", "Итого", "Доход за 2025 год",
//   "годовой"), or whose label is qualified by several months without an average ("Доход за
//   последние 12 месяцев:"), gives none.
// - The amount: after the ':' that ends the label's words on its line where there is one, else
//   within 40 characters after the label; the first number there that counts no period ("6
//   месяцев", "12 мес.", "2 года") and is no date, with single group separators between groups of
//   three digits; kopecks after a comma or a point are left out. 10,000 to 10,000,000 roubles.
// A tax declaration and a bank statement state no monthly income.
std::optional<std::string> find_monthly_income(std::string_view text, DocumentKind kind);

}  // namespace vellumark
