// The lodeminer report's script: it takes the records from the page's JSON and draws the table
// (sorted, filtered and paged here), and the bar chart of a class's items. Names are data: they
// reach the page only as text (textContent, title), never as markup.
(function () {
  "use strict";

  const byId = (id) => document.getElementById(id);
  const SVG = "http://www.w3.org/2000/svg";
  // The bars a chart draws at most, and the width of the longest.
  const CHART_BARS = 50;
  const BAR_WIDTH = 360;
  const BAR_HEIGHT = 14;
  // The positions of a threshold's slider: the share of the records, in thousandths, whose value
  // lies below the threshold it sets.
  const SLIDER_STEPS = 1000;

  const data = JSON.parse(byId("lm-data").textContent);
  const names = data.names;
  const lowerNames = names.map((name) => name.toLowerCase());
  const records = data.item.length;

  // Per record: its rule, its class and item (as places among the names, which are in byte
  // order), and whether its item is its rule's own class.
  const ruleOf = new Int32Array(records);
  const classOf = new Int32Array(records);
  const itemOf = Int32Array.from(data.item);
  const ownClass = new Uint8Array(records);
  const ruleFirst = [];
  {
    let at = 0;
    data.rule_size.forEach((size, rule) => {
      ruleFirst.push(at);
      for (let k = 0; k < size; k += 1, at += 1) {
        ruleOf[at] = rule;
        classOf[at] = data.rule_class[rule];
        ownClass[at] = itemOf[at] === classOf[at] ? 1 : 0;
      }
    });
  }
  // Every column's values by the key of its head; JSON's null is an infinite conviction.
  const values = {
    class: classOf,
    item: itemOf,
    slice_count: new Float64Array(records).fill(data.slice_count),
  };
  for (const key of ["count", "support", "confidence", "lift", "slices", "class_count",
    "item_count", "class_given_item", "leverage", "conviction"]) {
    values[key] = Float64Array.from(data[key], (v) => (v === null ? Infinity : v));
  }

  // A ratio as the page shows it: the shortest form rounded half up to 4 significant digits,
  // in the style of printf's %g; the program writes the rows in the page the same way.
  function formatRatio(value) {
    if (Number.isNaN(value)) return "NaN";
    if (value === 0) return "0";
    const sign = value < 0 ? "-" : "";
    if (!Number.isFinite(value)) return sign + "\u221E";
    const [mantissa, power] = Math.abs(value).toExponential().split("e");
    let digits = mantissa.replace(".", "");
    let exponent = Number(power);
    if (digits.length > 4) {
      let head = Number(digits.slice(0, 4)) + (digits.charAt(4) >= "5" ? 1 : 0);
      if (head === 10000) {
        head = 1000;
        exponent += 1;
      }
      digits = String(head);
    }
    digits = digits.replace(/0+$/, "");
    if (exponent < -4 || exponent >= 4) {
      const magnitude = Math.abs(exponent);
      return sign + digits.charAt(0) + (digits.length > 1 ? "." + digits.slice(1) : "") +
        (exponent < 0 ? "e-" : "e+") + (magnitude < 10 ? "0" : "") + magnitude;
    }
    if (exponent >= 0) {
      const whole = exponent + 1;
      if (digits.length <= whole) return sign + digits + "0".repeat(whole - digits.length);
      return sign + digits.slice(0, whole) + "." + digits.slice(whole);
    }
    return sign + "0." + "0".repeat(-exponent - 1) + digits;
  }

  function formatValue(kind, value) {
    return kind === "count" ? String(value) : formatRatio(value);
  }

  const table = byId("lm-table");
  const body = table.tBodies[0];
  const columns = Array.from(table.tHead.rows[0].cells, (head) => ({
    key: head.dataset.column,
    kind: head.dataset.kind,
    head,
  }));

  const state = {
    sort: null,
    descending: false,
    filter: "",
    min: { lift: NaN, confidence: NaN, count: NaN },
    own: false,
    page: 0,
    pageRows: data.page_rows,
  };
  // The records in the order of the sort (the tsv's order before any), and those of them that
  // pass the filters.
  let order = null;
  let matching = new Int32Array(0);
  let pending = false;

  function sortedOrder() {
    const sorted = new Int32Array(records);
    for (let i = 0; i < records; i += 1) sorted[i] = i;
    if (state.sort === null) return sorted;
    const v = values[state.sort];
    // Equal values keep the order of the tsv, whichever way the column is sorted. An infinite
    // conviction minus another is NaN, which counts as a tie.
    if (state.descending) return sorted.sort((a, b) => v[b] - v[a] || a - b);
    return sorted.sort((a, b) => v[a] - v[b] || a - b);
  }

  function filterRecords() {
    const text = state.filter.toLowerCase();
    let named = null;
    if (text !== "") named = Uint8Array.from(lowerNames, (name) => (name.includes(text) ? 1 : 0));
    const lift = values.lift;
    const confidence = values.confidence;
    const count = values.count;
    const { lift: minLift, confidence: minConfidence, count: minCount } = state.min;
    const kept = new Int32Array(records);
    let m = 0;
    for (let k = 0; k < records; k += 1) {
      const i = order[k];
      if (ownClass[i] && !state.own) continue;
      if (named !== null && !named[classOf[i]] && !named[itemOf[i]]) continue;
      // A threshold that is not set is NaN, which no value is below.
      if (lift[i] < minLift || confidence[i] < minConfidence || count[i] < minCount) continue;
      kept[m] = i;
      m += 1;
    }
    return kept.subarray(0, m);
  }

  function nameCell(text) {
    const cell = document.createElement("td");
    cell.className = "lm-name";
    cell.title = text;
    return cell;
  }

  function recordRow(i) {
    const row = document.createElement("tr");
    row.dataset.record = String(i);
    for (const column of columns) {
      let cell;
      if (column.key === "class") {
        cell = nameCell(names[classOf[i]]);
        const link = document.createElement("button");
        link.type = "button";
        link.className = "lm-class";
        link.dataset.rule = String(ruleOf[i]);
        link.textContent = names[classOf[i]];
        cell.appendChild(link);
      } else if (column.key === "item") {
        cell = nameCell(names[itemOf[i]]);
        cell.textContent = names[itemOf[i]];
      } else {
        cell = document.createElement("td");
        const value = values[column.key][i];
        cell.textContent = formatValue(column.kind, value);
        if (column.kind === "ratio") cell.title = String(value);
      }
      row.appendChild(cell);
    }
    return row;
  }

  const shown = byId("lm-shown");
  const pageText = byId("lm-page");
  const previous = byId("lm-previous");
  const next = byId("lm-next");

  // The line above the table, in the words the program writes for the page's first view.
  function shownLine(from, to, total) {
    const hidden = data.class_record && !state.own ? "own-class records hidden; " : "";
    const all = "(" + hidden + records + " records in all)";
    if (total === 0) return "No record matches " + all + ".";
    return "Showing " + (from + 1) + " to " + to + " of " + total + " matching records " + all +
      ".";
  }

  function render() {
    const total = matching.length;
    const pages = Math.max(1, Math.ceil(total / state.pageRows));
    state.page = Math.min(state.page, pages - 1);
    const from = state.page * state.pageRows;
    const to = Math.min(total, from + state.pageRows);
    const rows = document.createDocumentFragment();
    for (let k = from; k < to; k += 1) rows.appendChild(recordRow(matching[k]));
    body.replaceChildren(rows);
    shown.textContent = shownLine(from, to, total);
    shown.dataset.matching = String(total);
    pageText.textContent = "page " + (state.page + 1) + " of " + pages;
    previous.disabled = state.page === 0;
    next.disabled = state.page + 1 >= pages;
  }

  function update() {
    pending = false;
    if (order === null) order = sortedOrder();
    matching = filterRecords();
    render();
  }

  // Input comes in bursts (keys, a dragged slider): the table is drawn again once for each.
  function schedule(resort) {
    if (resort) order = null;
    if (pending) return;
    pending = true;
    setTimeout(update, 0);
  }

  function sortBy(column) {
    if (state.sort === column.key) {
      state.descending = !state.descending;
    } else {
      state.sort = column.key;
      // Measures first from the highest, names from the first in byte order.
      state.descending = column.kind !== "name";
    }
    for (const other of columns) {
      if (other === column) {
        other.head.setAttribute("aria-sort", state.descending ? "descending" : "ascending");
      } else {
        other.head.removeAttribute("aria-sort");
      }
    }
    state.page = 0;
    schedule(true);
  }

  for (const column of columns) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = column.head.textContent;
    column.head.replaceChildren(button);
    button.addEventListener("click", () => sortBy(column));
  }

  // The smallest number of significant digits (from 3) that writes value without going above it,
  // so that the record a slider stops at stays.
  function roundedDown(value) {
    for (let digits = 3; digits < 17; digits += 1) {
      const rounded = Number(value.toPrecision(digits));
      if (rounded <= value) return rounded;
    }
    return value;
  }

  function threshold(key) {
    const slider = byId("lm-" + key + "-range");
    const box = byId("lm-min-" + key);
    const sorted = Float64Array.from(values[key]).sort();
    if (records === 0) slider.disabled = true;
    const take = () => {
      const text = box.value.trim();
      const bound = text === "" ? NaN : Number(text);
      state.min[key] = Number.isFinite(bound) ? bound : NaN;
      state.page = 0;
      schedule(false);
    };
    slider.addEventListener("input", () => {
      const step = Number(slider.value);
      if (step === 0 || records === 0) {
        box.value = "";
      } else {
        const value = sorted[Math.round((step / SLIDER_STEPS) * (records - 1))];
        box.value = String(key === "count" ? value : roundedDown(value));
      }
      take();
    });
    box.addEventListener("input", () => {
      take();
      const bound = state.min[key];
      if (Number.isNaN(bound) || records === 0) {
        slider.value = "0";
        return;
      }
      let low = 0;
      let high = records;
      while (low < high) {
        const middle = (low + high) >> 1;
        if (sorted[middle] < bound) low = middle + 1;
        else high = middle;
      }
      slider.value = String(Math.round((low / Math.max(1, records - 1)) * SLIDER_STEPS));
    });
  }
  ["lift", "confidence", "count"].forEach(threshold);

  const filter = byId("lm-filter");
  filter.addEventListener("input", () => {
    state.filter = filter.value;
    state.page = 0;
    schedule(false);
  });
  const own = byId("lm-own");
  own.addEventListener("change", () => {
    state.own = own.checked;
    state.page = 0;
    schedule(false);
  });
  const pageRows = byId("lm-page-rows");
  pageRows.addEventListener("change", () => {
    state.pageRows = Number(pageRows.value);
    state.page = 0;
    schedule(false);
  });
  previous.addEventListener("click", () => {
    state.page = Math.max(0, state.page - 1);
    render();
  });
  next.addEventListener("click", () => {
    state.page += 1;
    render();
  });

  const chart = byId("lm-chart");
  const chartTitle = byId("lm-chart-title");
  const chartNote = byId("lm-chart-note");
  const chartMeasure = byId("lm-chart-measure");
  const chartBars = byId("lm-chart-bars").tBodies[0];
  let chartRule = -1;

  function svgElement(name, attributes) {
    const element = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
    return element;
  }

  // The chart of the rule's items (its own class left out) by the chosen measure, highest
  // first, ties in rule order; a bar's length is its value on a scale from the lowest finite
  // value (or 0) to the highest (or 0), an infinite value at the end of the scale.
  function drawChart() {
    const key = chartMeasure.value;
    const v = values[key];
    const kind = key === "count" ? "count" : "ratio";
    const items = [];
    for (let k = ruleFirst[chartRule]; k < ruleFirst[chartRule] + data.rule_size[chartRule];
      k += 1) {
      if (!ownClass[k]) items.push(k);
    }
    items.sort((a, b) => v[b] - v[a] || a - b);
    const drawn = items.slice(0, CHART_BARS);
    // The name is isolated, so that a right-to-left mark in it turns none of the words after it.
    const className = document.createElement("bdi");
    className.textContent = names[data.rule_class[chartRule]];
    chartTitle.replaceChildren(className, ": items by " + key);
    if (items.length === 0) {
      chartNote.textContent = "The rule holds no item besides its class.";
    } else if (items.length > drawn.length) {
      chartNote.textContent = "The " + drawn.length + " of highest " + key + " of its " +
        items.length + " items; the table holds them all.";
    } else {
      chartNote.textContent = items.length + (items.length === 1 ? " item" : " items") +
        ", highest " + key + " first.";
    }
    let low = 0;
    let high = 0;
    for (const k of drawn) {
      if (Number.isFinite(v[k])) {
        low = Math.min(low, v[k]);
        high = Math.max(high, v[k]);
      }
    }
    const span = high - low || 1;
    const at = (value) => ((value - low) / span) * BAR_WIDTH;
    const rows = document.createDocumentFragment();
    for (const k of drawn) {
      const row = document.createElement("tr");
      row.dataset.record = String(k);
      const label = nameCell(names[itemOf[k]]);
      label.textContent = names[itemOf[k]];
      const barCell = document.createElement("td");
      const picture = svgElement("svg", {
        width: BAR_WIDTH,
        height: BAR_HEIGHT,
        viewBox: "0 0 " + BAR_WIDTH + " " + BAR_HEIGHT,
        "aria-hidden": "true",
      });
      const value = Number.isFinite(v[k]) ? v[k] : v[k] > 0 ? high : low;
      const zero = at(0);
      const end = at(value);
      picture.appendChild(svgElement("rect", {
        class: value < 0 ? "lm-bar lm-bar-low" : "lm-bar",
        x: Math.min(zero, end),
        y: 1,
        width: Math.max(Math.abs(end - zero), 1),
        height: BAR_HEIGHT - 2,
      }));
      if (low < 0) {
        picture.appendChild(svgElement("line", { x1: zero, x2: zero, y1: 0, y2: BAR_HEIGHT }));
      }
      barCell.appendChild(picture);
      const number = document.createElement("td");
      number.className = "lm-value";
      number.textContent = formatValue(kind, v[k]);
      row.append(label, barCell, number);
      rows.appendChild(row);
    }
    chartBars.replaceChildren(rows);
  }

  function showChart(rule) {
    chartRule = rule;
    drawChart();
    chart.hidden = false;
    chartTitle.tabIndex = -1;
    chartTitle.focus({ preventScroll: true });
    chart.scrollIntoView({ block: "start" });
  }

  chartMeasure.addEventListener("change", () => {
    if (chartRule >= 0) drawChart();
  });
  byId("lm-chart-close").addEventListener("click", () => {
    chart.hidden = true;
  });
  body.addEventListener("click", (event) => {
    const link = event.target.closest("button.lm-class");
    if (link !== null) showChart(Number(link.dataset.rule));
  });
  const heatmap = byId("lm-heatmap");
  const ruleOfLabel = (event) => {
    const label = event.target.closest(".lm-rule");
    return label === null ? -1 : Number(label.getAttribute("data-rule"));
  };
  heatmap.addEventListener("click", (event) => {
    const rule = ruleOfLabel(event);
    if (rule >= 0) showChart(rule);
  });
  heatmap.addEventListener("keydown", (event) => {
    const rule = ruleOfLabel(event);
    if (rule >= 0 && (event.key === "Enter" || event.key === " ")) {
      event.preventDefault();
      showChart(rule);
    }
  });

  document.body.classList.add("lm-live");
  byId("lm-controls").hidden = false;
  byId("lm-pages").hidden = false;
  for (const hint of document.querySelectorAll(".lm-hint")) hint.hidden = false;
  update();
})();
