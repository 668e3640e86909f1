// Which first lines look like order lines with a header (header_look.h): the order-line exports
// that a basket run should point to --item-column, and the basket files that must not be told
// of one.

#include "miner/orderlines/header_look.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Columns = std::vector<std::string>;

// The names wanted from every variant of the groceries file, with the byte order mark, line ends
// and quotes left out of them.
const Columns kGroceries = {"Member_number", "Date", "itemDescription"};

// Each case passes a head of input, a flag for whether it is the whole input, and the delimiter.
// The result is the header's column names, or an empty list when the first line must not be taken
// for a header. The refused cases are mostly small departures from an accepted one, so each pins a
// single condition.
TEST(HeaderLook, OrderLinesAndBasketFiles) {
  struct Case {
    const char* name;
    std::string head;
    Columns columns;
    char delimiter = ',';
    // False means the head was cut from longer input, so its last line may be half a row. The cut
    // "2300,19-09" has two fields under three names and must be ignored, while the complete row
    // "1,2" in a whole head makes the look fail.
    bool whole = true;
  };
  // The first two columns hold a number or a date in every row under names that are neither, which
  // sets the header apart from the rows. The text ends with a line end so that cases can append a
  // further row to it.
  const std::string groceries =
      "Member_number,Date,itemDescription\n"
      "1808,21-07-2015,tropical fruit\n"
      "2552,05-01-2015,whole milk\n"
      "2300,19-09-2015,pip fruit\n";
  const Case cases[] = {
      {"order lines with a header", groceries, kGroceries},
      {"CR LF line ends",
       "Member_number,Date,itemDescription\r\n1808,21-07-2015,tropical fruit\r\n"
       "2552,05-01-2015,whole milk\r\n",
       kGroceries},
      {"a byte order mark and a last row without a line end",
       "\xef\xbb\xbfMember_number,Date,itemDescription\n1808,21-07-2015,tropical fruit\n"
       "2552,05-01-2015,whole milk",
       kGroceries},
      {"quoted names and a quoted field that holds the delimiter",
       "\"InvoiceNo\",\"Description\",\"Quantity\",\"InvoiceDate\"\n"
       "536365,\"SET 7 BABUSHKA NESTING BOXES, RED\",6,12/1/2010 8:26\n"
       "536365,WHITE METAL LANTERN,6,12/1/2010 8:26\n",
       {"InvoiceNo", "Description", "Quantity", "InvoiceDate"}},
      {"semicolons and decimal commas",
       "basket;item;price\nb1;milk;1,25\nb1;bread;2,5\nb2;milk;1,25\n",
       {"basket", "item", "price"},
       ';'},
      {"only a date column is not text",
       "order,when\nx,2015-07-21T10:00:00Z\ny,2015-07-21\n",
       {"order", "when"}},
      {"a cut-off row at the end of a head that is not whole", groceries + "2300,19-09", kGroceries,
       ',', false},
      // Not order lines with a header.
      {"baskets of different sizes",
       "citrus fruit,semi-finished bread,margarine\n"
       "tropical fruit,yogurt\nwhole milk\n",
       {}},
      {"dense numbers", "1,3,5\n1,3,6\n2,4,6\n", {}},
      {"dense names", "cap=bell,odor=none\ncap=flat,odor=foul\ncap=bell,odor=foul\n", {}},
      {"a first line like the others", "a1,12\nb2,13\nc3,14\n", {}},
      {"one row after the header", "Member_number,Date\n1808,21-07-2015\n", {}},
      {"one column", "item\n12\n13\n", {}},
      {"a row of another size", groceries + "1,2\n", {}},
      {"a number in the header", "Member_number,2015,item\n1,2,a\n3,4,b\n", {}},
      {"a date in the header", "Member_number,21-07-2015\n1,2\n3,4\n", {}},
      {"a name twice", "id,id\n1,2\n3,4\n", {}},
      {"a name longer than a header's", "id," + std::string(65, 'n') + "\n1,2\n3,4\n", {}},
      {"a control byte in a name", "id,it\x01m\n1,2\n3,4\n", {}},
      {"an empty name", "id,\n1,2\n3,4\n", {}},
      {"a number column with text in one row", "id,item\n1,a\nx,b\n2,c\n", {}},
      {"a column empty in every row",
       "Item(s),Item 1,Item 2,Item 3\n2,milk,bread,\n1,soda,,\n",
       {}},
      {"bad quoting", "id,item\n1,a\"b\n2,c\n3,d\n", {}},
      {"read with another delimiter", groceries, {}, ';'},
      {"no line end in a head that is not whole", "Member_number,Date", {}, ',', false},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ARL::look_for_order_header(c.head, c.whole, c.delimiter), c.columns);
  }
}

// A digit is needed, so "-", "Z" and "T10" fail. Signs and separators count only in places where a
// number or date has them: "21-07-2015" passes, "1-" and "1--2" do not. A space may surround a
// number or part a date from its time, yet "1 2" is refused. The comma in "2,5" is a decimal
// comma, which arises when the delimiter is a semicolon.
TEST(HeaderLook, NumbersAndDates) {
  struct Case {
    const char* field;
    bool numeric_or_date;
  };
  const Case cases[] = {
      {"17", true},
      {" -2.55 ", true},
      {"1e3", true},
      {"+.5", true},
      {"2,5", true},
      {"21-07-2015", true},
      {"12/1/2010 8:26", true},
      {"08:26:00.125", true},
      {"2015-07-21T10:00:00Z", true},
      {"", false},
      {"-", false},
      {"85123A", false},
      {"1-", false},
      {"1--2", false},
      {"1.2.3", false},
      {"1 2", false},
      {"e5", false},
      {"Z", false},
      {"T10", false},
      {"milk", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(ARL::looks_numeric_or_date(c.field), c.numeric_or_date);
  }
}

}  // namespace
