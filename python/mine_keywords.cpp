/*
 * Turns the Python keyword arguments of a mining call into the options record. take_keywords looks
 * each keyword up in the shared option table and sends its value by the option's kind: a flag, a
 * sequence of names, or a scalar rendered as text and parsed by take_option_text. Python types are
 * checked here, while the range of a number given as float or str is left to that parser. Wrong
 * types surface as TypeError and refused values as ValueError. Options are filled one keyword at a
 * time, so a throw can leave the record partly changed.
 */
#include "python/mine_keywords.h"

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "python/py_names.h"

namespace py = pybind11;

namespace {

// The Python types a value of kind may have, as the TypeError names them.
std::string_view wanted_types(ARL::OptionValue value) {
  switch (value) {
    case ARL::OptionValue::flag:
      return "bool";
    case ARL::OptionValue::share:
    case ARL::OptionValue::share_or_zero:
    case ARL::OptionValue::number:
      return "float, int or str";
    case ARL::OptionValue::slice:
      return "int or str";
    case ARL::OptionValue::count:
    case ARL::OptionValue::positive:
      return "int";
    case ARL::OptionValue::columns:
    case ARL::OptionValue::names:
      return "str or a sequence of str";
    case ARL::OptionValue::file:
    case ARL::OptionValue::format:
    case ARL::OptionValue::rank:
    case ARL::OptionValue::delimiter:
    case ARL::OptionValue::column:
    case ARL::OptionValue::seconds:
    case ARL::OptionValue::text:
      break;
  }
  return "str";
}

// Being noreturn, this lets value_text end in a call to it without a return. The type named is
// that of the handle passed in, which for a sequence may be one element.
[[noreturn]] void wrong_type(const ARL::tagOptionSpec& option, const py::handle value) {
  throw py::type_error(std::string(option.keyword) + " must be " +
                       std::string(wanted_types(option.value)) + ", not " +
                       Py_TYPE(value.ptr())->tp_name);
}

// range completes the phrase "must be ...". The value is shown by repr, so the str '-1' appears in
// quotes and the int -1 does not.
[[noreturn]] void out_of_range(const ARL::tagOptionSpec& option, std::string_view range,
                               const py::handle value) {
  throw py::value_error(std::string(option.keyword) + " must be " + std::string(range) + ", not " +
                        py::repr(value).cast<std::string>());
}

// In Python bool is a subclass of int, so PyLong_Check alone would accept True as 1.
bool is_int(const py::handle value) {
  return PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr());
}

// The text of a whole number of value, checked against the bounds of its kind.
std::string whole_number_text(const ARL::tagOptionSpec& option, const py::handle value) {
  // Of the kinds sent here, only count admits 0; positive and slice start at 1.
  const std::uint64_t least = option.value == ARL::OptionValue::count ? 0 : 1;
  // The bounds are compared as Python ints, which have no width limit. 2**64 is thus found to
  // exceed 18446744073709551615 and gets the "at most" message, where a conversion to 64 bits
  // first would fail.
  const py::int_ number = py::reinterpret_borrow<py::int_>(value);
  if (number < py::int_(least)) out_of_range(option, ARL::option_value_range(option.value), value);
  if (number > py::int_(std::numeric_limits<std::uint64_t>::max())) {
    out_of_range(option, "at most " + std::to_string(std::numeric_limits<std::uint64_t>::max()),
                 value);
  }
  return py::str(value).cast<std::string>();
}

// The text that the value of option stands for on the command line.
std::string value_text(const ARL::tagOptionSpec& option, const py::handle value) {
  const bool is_str = PyUnicode_Check(value.ptr());
  switch (option.value) {
    case ARL::OptionValue::share:
    case ARL::OptionValue::share_or_zero:
    case ARL::OptionValue::number:
      if (is_str) return value.cast<std::string>();
      // The shortest text of a float reads back as the same double.
      if (PyFloat_Check(value.ptr())) return py::repr(value).cast<std::string>();
      // No bounds are checked for an int here: take_option_text judges the resulting text, as it
      // does for a float or str.
      if (is_int(value)) return py::str(value).cast<std::string>();
      break;
    case ARL::OptionValue::slice:
      if (is_str) return value.cast<std::string>();
      if (is_int(value)) return whole_number_text(option, value);
      break;
    case ARL::OptionValue::count:
    case ARL::OptionValue::positive:
      if (is_int(value)) return whole_number_text(option, value);
      break;
    // take_keyword deals with these two kinds before it asks for text.
    case ARL::OptionValue::flag:
    case ARL::OptionValue::columns:
      break;
    case ARL::OptionValue::names:
    case ARL::OptionValue::file:
    case ARL::OptionValue::format:
    case ARL::OptionValue::rank:
    case ARL::OptionValue::delimiter:
    case ARL::OptionValue::column:
    case ARL::OptionValue::seconds:
    case ARL::OptionValue::text:
      if (is_str) return value.cast<std::string>();
      break;
  }
  wrong_type(option, value);
}

// The names of value, a sequence of str (bytes refused), each as the module spells names
// (py_name_bytes); a wrong type is option's TypeError.
ARL::ItemList name_sequence(const ARL::tagOptionSpec& option, const py::handle value) {
  // bytes is a sequence of ints, so it is refused up front to have the error name bytes rather
  // than int. A str is a sequence too and would be split into characters, so callers must handle
  // it before calling.
  if (!py::isinstance<py::sequence>(value) || py::isinstance<py::bytes>(value)) {
    wrong_type(option, value);
  }
  ARL::ItemList names;
  std::string scratch;
  for (const py::handle name : py::reinterpret_borrow<py::sequence>(value)) {
    // The element is passed, not the sequence: ["a", 3] is reported as "not int".
    if (!PyUnicode_Check(name.ptr())) wrong_type(option, name);
    names.emplace_back(py_name_bytes(name.ptr(), scratch));
  }
  return names;
}

// Takes the columns of transaction=: one name, or a sequence of them, none empty.
void take_columns(const ARL::tagOptionSpec& option, const py::handle value,
                  ARL::tagMinerOptions& options) {
  // A str is one column name as a whole; it is not split at commas or spaces.
  ARL::ItemList names = PyUnicode_Check(value.ptr()) ? ARL::ItemList{value.cast<std::string>()}
                                                     : name_sequence(option, value);
  // One empty name refuses the whole value, and the message shows that whole value. An empty
  // sequence passes and sets an empty list.
  for (const std::string& name : names) {
    if (name.empty()) out_of_range(option, ARL::option_value_range(option.value), value);
  }
  options.order.transaction = std::move(names);
}

// Takes the names of class_names= given as a sequence of str, each a class's name as it stands.
void take_class_names(const ARL::tagOptionSpec& option, const py::handle value,
                      ARL::tagMinerOptions& options) {
  ARL::ItemList names = name_sequence(option, value);
  // Unlike the transaction columns, an empty sequence is refused here.
  if (names.empty()) out_of_range(option, ARL::option_value_range(option.value), value);
  options.class_names = std::move(names);
}

void take_keyword(const ARL::tagOptionSpec& option, const py::handle value,
                  ARL::tagMinerOptions& options) {
  if (option.value == ARL::OptionValue::flag) {
    // Only a real bool passes; 0 and 1 are a TypeError.
    if (!PyBool_Check(value.ptr())) wrong_type(option, value);
    // A flag's option is given when the keyword says it, or says its opposite.
    if (value.cast<bool>() != option.keyword_inverts) {
      // With keyword_inverts false, True gives the option and False leaves it alone; with it true,
      // False gives the option and True leaves it alone.
      static_cast<void>(ARL::take_option_text(option, {}, options));
    }
    return;
  }
  if (option.value == ARL::OptionValue::columns) {
    take_columns(option, value, options);
    return;
  }
  // Only a non-str value is taken as a list of names; a str goes on below as the option's text.
  if (option.value == ARL::OptionValue::names && !PyUnicode_Check(value.ptr())) {
    take_class_names(option, value, options);
    return;
  }
  const std::string text = value_text(option, value);
  // The parser's own message is dropped in favour of the range text for the option's kind, shown
  // with the value as the caller passed it.
  if (tagStatus taken = ARL::take_option_text(option, text, options); !taken.ok) {
    out_of_range(option, ARL::option_value_range(option.value), value);
  }
}

}  // namespace

py::list keyword_table() {
  py::list table;
  for (const ARL::tagOptionSpec& option : ARL::option_table()) {
    // The same mask is tested in take_keywords, so the table lists just the keywords accepted
    // there.
    if ((option.users & ARL::kForBindings) == 0) continue;
    // Both arms of the conditional are wrapped in py::object because they need a common type. An
    // empty default text becomes None.
    table.append(py::make_tuple(std::string(option.keyword), std::string(option.name),
                                std::string(ARL::option_value_name(option.value)),
                                option.default_text.empty()
                                    ? py::object(py::none())
                                    : py::object(py::str(std::string(option.default_text))),
                                option.keyword_inverts));
  }
  return table;
}

void take_keywords(const py::dict& keywords, ARL::tagMinerOptions& options) {
  for (const auto& [key, value] : keywords) {
    const std::string keyword = py::str(key).cast<std::string>();
    const ARL::tagOptionSpec* option = ARL::find_keyword(keyword);
    // An option that exists but is not for the bindings gets the same error as an unknown name.
    if (option == nullptr || (option->users & ARL::kForBindings) == 0) {
      throw py::type_error("mine() got an unexpected keyword argument '" + keyword + "'");
    }
    // The name is checked first, so an unknown keyword raises even when its value is None.
    if (!value.is_none()) take_keyword(*option, value, options);
  }
  // Runs once after the loop, so the check sees all the options together and does not depend on
  // the order of the keywords.
  if (tagStatus checked = ARL::check_miner_options(options, true); !checked.ok) {
    throw py::value_error(checked.message);
  }
}
