#pragma once
// The JSON form of a FileToken as replies carry it: {"name": ..., "token": ...}.

#include "json/json.h"
#include "lib/records.h"

namespace vellumark {

inline Json file_token_json(const FileToken& file) {
  Json out = Json::object();
  out["name"] = file.name;
  out["token"] = file.token;
  return out;
}

}  // namespace vellumark
