/*
 * Constant English messages for the operator account, level, login and password-reminder dialogs,
 * kept as plain char pointers with no Qt dependency.
 */
#pragma once

namespace lanora::operators::texts {

// Base texts of the operator pages and dialogs, translated where they are shown.
inline constexpr const char* UsernameExists =
    "This username is already exists. Please choose another one.";
// Shown for the level editor's Duplicate outcome from CashierStore::AddNewLevel; UsernameExists is
// the operators page's counterpart for AddOperator.
inline constexpr const char* RecordExists = "Record already exists!";
inline constexpr const char* FillAllFields = "Please fill all required fields.";
inline constexpr const char* InvalidLogin = "Invalid Username or Password";
inline constexpr const char* NewAccountPassword =
    "A new username makes a new account. Please enter its password.";
inline constexpr const char* InvalidReminderUser = "You have entered an Invalid username.";
inline constexpr const char* AnswerDoesNotMatch = "Your answer does not match.";
inline constexpr const char* ContactAdministrator = "Please contact to your Server Administrator.";

} // namespace lanora::operators::texts
