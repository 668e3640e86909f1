#ifndef LODE_MINER_CLI_ORDER_OPTIONS_H_
#define LODE_MINER_CLI_ORDER_OPTIONS_H_

#include <string_view>

#include "common/status.h"
#include "miner/orderlines/order_columns.h"

// The options of order-line input, read into columns: --item-column, --transaction-column
// COL[,COL...], --class-column (with values) and --no-header, --sorted (flags).

// Returns whether option is one of them that takes a value.
bool is_order_value_option(std::string_view option);

// Returns whether option is one of the flags.
bool is_order_flag(std::string_view option);

// Takes value for option (is_order_value_option). Fails on an empty column name, in the words
// of the other options' values.
[[nodiscard]] tagStatus take_order_value(std::string_view option, std::string_view value,
                                         tagOrderColumns& columns);

// Takes the flag option (is_order_flag).
void take_order_flag(std::string_view option, tagOrderColumns& columns);

// Checks columns once the command line is read: the other options need --item-column, no column
// is named twice, and --no-header leaves only column numbers.
[[nodiscard]] tagStatus check_order_columns(const tagOrderColumns& columns);

// Returns whether columns ask for order-line input.
bool wants_order_lines(const tagOrderColumns& columns);

#endif  // LODE_MINER_CLI_ORDER_OPTIONS_H_
