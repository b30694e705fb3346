#pragma once
// Unguessable names: the texts that stand for something the page may use but never see or forge
// (a file token, a chosen folder).
//
// THREAD SAFETY: callable from any thread.

#include <string>

namespace vellumark {

// 32 bytes from the system's cryptographic random source as 64 lower-case hexadecimal
// characters. Such a name must never be guessable, so a failing random source ends the program
// (with a line on the standard error stream) rather than give a weak one.
std::string random_name_text();

}  // namespace vellumark
