#pragma once
// A recognised text with every value the card's reader must give for it, for table tests.

#include <gtest/gtest.h>

#include "json/json.h"
#include "json/records_json.h"
#include "ocr/ocr_fields.h"

namespace vellumark::test_support {

// Each text with every value it must give, in the order the keys are tried.
struct FieldsCase {
  const char* text;
  const char* fields;  // the whole expected object as JSON
};

inline void expect_fields(const FieldsCase& c) {
  SCOPED_TRACE(c.text);
  EXPECT_EQ(dump_compact(to_json(parse_ocr_fields(c.text))), c.fields);
}

}  // namespace vellumark::test_support
