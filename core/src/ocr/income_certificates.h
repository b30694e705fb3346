#pragma once
// One file may hold income certificates of several years, each from its tax agent: the employer,
// the position and the income are the latest year's, never an earlier agent's.

#include <optional>
#include <string_view>

namespace vellumark {

// The part of `text` (valid UTF-8) that gives the borrower's current job and income: the
// certificate of the latest year, from its title ("Справка о доходах ...") to the next
// certificate's title or the end. All of `text` when it holds fewer than two certificates;
// nullopt when it holds several and their years cannot tell the latest ("за 2024 год" on the
// title's line or the two after it missing from one, or two certificates of the latest year).
std::optional<std::string_view> latest_income_certificate(std::string_view text);

}  // namespace vellumark
