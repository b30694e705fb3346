#pragma once
// The people and jobs a document's labels and headings speak of: the borrower, a co-borrower, a
// guarantor, a spouse, a contact person, a relative, an earlier or a second job, a certificate's
// signer or its head. Which of them is the document's holder depends on the form (a co-borrower's
// own questionnaire is the co-borrower's), so a role is only a name here; the layout decides
// whose it is.

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace vellumark {

enum class PersonRole : std::uint8_t {
  borrower,  // "заемщик"
  applicant,  // whoever the form or the paper is for: "клиент", "заявитель", "работник",
              // "сотрудник", "получатель" (дохода); always the holder
  co_borrower,     // "созаемщик", "со-заемщик"
  guarantor,       // "поручитель"
  spouse,          // "супруг", "супруга(-и)", "супруги (супруга)"
  contact_person,  // "контактное лицо", "контактных лиц"
  relative,        // "родственник"
  party,  // a contract's or a property record's other party: "продавец", "правообладатель"
  earlier,  // an earlier job or passport: "предыдущее", "прежнее", "бывшее", "ранее"
  second_job,  // "по совместительству"
  signer,      // "лицо, подписавшее справку"
  head,  // "руководитель": another person in a label only ("Должность руководителя:")
};

// A set of roles, one bit each.
class PersonRoles {
 public:
  constexpr PersonRoles() = default;
  constexpr PersonRoles(std::initializer_list<PersonRole> roles) {
    for (PersonRole role : roles) add(role);
  }
  constexpr void add(PersonRole role) { bits_ |= bit(role); }
  constexpr void add(PersonRoles roles) { bits_ |= roles.bits_; }
  constexpr bool has(PersonRole role) const { return (bits_ & bit(role)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  // The roles of this set that `other` does not hold.
  constexpr PersonRoles without(PersonRoles other) const {
    PersonRoles rest;
    rest.bits_ = bits_ & ~other.bits_;
    return rest;
  }
  constexpr bool intersects(PersonRoles other) const { return (bits_ & other.bits_) != 0; }

 private:
  static constexpr std::uint16_t bit(PersonRole role) {
    return static_cast<std::uint16_t>(1U << static_cast<unsigned>(role));
  }
  std::uint16_t bits_ = 0;
};

// The roles the lower-case `words` name, each by a word that begins as the role's words do
// ("заемщика", "супруги", "созаёмщиком"); words inside quotes are a name's and name no one
// ("ООО «Супруги Ивановы»"). "руководитель" is named only when `in_label`: a heading or a line of
// prose may give the head as a position of its own.
PersonRoles roles_named(std::string_view lower, bool in_label);

// The roles that are people other than the holder, to whom a section or a label can belong. The
// head is one only in a label.
inline constexpr PersonRoles kPeopleRoles = {
    PersonRole::borrower, PersonRole::co_borrower,    PersonRole::guarantor,
    PersonRole::spouse,   PersonRole::contact_person, PersonRole::relative,
    PersonRole::party,    PersonRole::signer,         PersonRole::head};

// The roles that are the holder's own but not the current: an earlier job or passport, a second
// job.
inline constexpr PersonRoles kNotCurrentRoles = {PersonRole::earlier, PersonRole::second_job};

}  // namespace vellumark
