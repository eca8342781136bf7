// The phone page of Kestrilan. Everything shown is set as text (textContent), never as markup: the
// names and remarks come from the family's ledger.
"use strict";

const TOKEN_KEY = "kestrilan.token";
const QUEUE_KEY = "kestrilan.queue";
const RETRY_MS = 4000;

const $ = (id) => document.getElementById(id);
let state = null;
let editing = null; // the id of the entry being corrected
let flushing = false;

function token() { return localStorage.getItem(TOKEN_KEY) || ""; }

function queue() {
  try {
    const items = JSON.parse(localStorage.getItem(QUEUE_KEY) || "[]");
    return Array.isArray(items) ? items : [];
  } catch (e) {
    return [];
  }
}
function setQueue(items) { localStorage.setItem(QUEUE_KEY, JSON.stringify(items)); showWaiting(); }

// An id for an entry, made here: crypto.randomUUID needs https, getRandomValues does not.
function newId() {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

function say(text, kind) {
  const status = $("status");
  status.textContent = text;
  status.className = kind || "";
}

function showWaiting() {
  const count = queue().length;
  $("waiting").textContent = count > 0 ? "有 " + count + " 条记录等待发送到电脑" : "";
}

// One call of the API; resolves to {status, body}, rejects when the computer cannot be reached.
async function call(method, path, body) {
  const headers = {};
  if (token()) headers["Authorization"] = "Bearer " + token();
  if (body !== undefined) headers["Content-Type"] = "application/json";
  const response = await fetch(path, {
    method: method,
    headers: headers,
    body: body === undefined ? undefined : JSON.stringify(body),
    cache: "no-store",
  });
  let data = {};
  try { data = await response.json(); } catch (e) { data = {}; }
  return { status: response.status, body: data };
}

function todayText() {
  const d = new Date();
  return d.getFullYear() + "-" + String(d.getMonth() + 1).padStart(2, "0") + "-" + String(d.getDate()).padStart(2, "0");
}

function grouped(value) { return Number(value).toLocaleString("zh-CN"); }

function fillSelect(select, values, chosen, emptyText) {
  while (select.firstChild) select.removeChild(select.firstChild);
  if (emptyText !== undefined) {
    const option = document.createElement("option");
    option.value = "";
    option.textContent = emptyText;
    select.appendChild(option);
  }
  for (const value of values) {
    const option = document.createElement("option");
    option.value = value;
    option.textContent = value;
    select.appendChild(option);
  }
  if (chosen !== undefined && values.includes(chosen)) select.value = chosen;
}

function showFigures() {
  if (!state) return;
  $("month").textContent = "本月支出: " + grouped(state.monthExpense) + " 元";
  const category = $("category").value;
  const line = $("budget");
  line.textContent = "";
  line.className = "figure";
  for (const row of state.budgets || []) {
    if (row.category === category || (row.category === "" && !state.budgets.some((r) => r.category === category))) {
      const whose = row.category === "" ? "本月全部支出" : category;
      line.textContent = row.left >= 0
        ? whose + " 预算还剩 " + grouped(row.left) + " 元 (预算 " + grouped(row.budget) + " 元)"
        : whose + " 已超出预算 " + grouped(-row.left) + " 元 (预算 " + grouped(row.budget) + " 元)";
      if (row.left < 0) line.className = "figure over";
      break;
    }
  }
}

async function loadState() {
  const answer = await call("GET", "/api/state");
  if (answer.status === 401) { showPairing(answer.body.error); return false; }
  if (answer.status !== 200) { say(answer.body.error || "电脑没有回答", "error"); return false; }
  state = answer.body;
  const chosenCategory = $("category").value;
  fillSelect($("category"), state.categories, chosenCategory);
  const chosenMember = $("member").value || state.phone.member;
  fillSelect($("member"), state.members, chosenMember, "(未指定)");
  if (!$("date").value) $("date").value = state.today;
  showFigures();
  return true;
}

function showPairing(reason) {
  $("pairing").hidden = false;
  $("entry").hidden = true;
  $("latest").hidden = true;
  const fromLink = new URLSearchParams(location.hash.slice(1)).get("code");
  if (fromLink) $("pair-code").value = fromLink;
  if (reason) say(reason, "error");
}

function showForm() {
  $("pairing").hidden = true;
  $("entry").hidden = false;
  $("latest").hidden = false;
}

async function pair() {
  const code = $("pair-code").value.trim();
  const name = $("pair-name").value.trim();
  try {
    const answer = await call("POST", "/api/pair", { code: code, name: name });
    if (answer.status !== 200) {
      say(answer.body.error || "配对失败", "error");
      return;
    }
    localStorage.setItem(TOKEN_KEY, answer.body.token);
    // The code is used up: it leaves the address bar and the history.
    history.replaceState(null, "", location.pathname);
    showForm();
    say("已与电脑配对", "ok");
    await refresh();
  } catch (e) {
    say("无法连接电脑, 请确认手机与电脑在同一个家庭网络中", "error");
  }
}

function typedEntry() {
  const kind = document.querySelector("input[name=kind]:checked");
  return {
    name: $("name").value.trim(),
    category: $("category").value,
    amount: $("amount").value.trim(),
    date: $("date").value,
    kind: kind ? kind.value : "",
    member: $("member").value,
    remark: $("remark").value,
  };
}

function clearForm() {
  $("name").value = "";
  $("amount").value = "";
  $("remark").value = "";
  $("suggestion").hidden = true;
  editing = null;
  $("cancel-edit").hidden = true;
  $("save").textContent = "保存";
}

// Sends what waits, oldest first. An answer of any kind settles an entry; only a computer that
// cannot be reached, or that failed, keeps it waiting.
async function flush() {
  if (flushing || !token()) return;
  flushing = true;
  let stored = 0;
  try {
    while (queue().length > 0) {
      const item = queue()[0];
      let answer;
      try {
        answer = await call("POST", "/api/entries", item);
      } catch (e) {
        say("电脑暂时无法连接, 记录已保存在手机上, 稍后自动发送", "error");
        break;
      }
      if (answer.status === 401) { showPairing(answer.body.error); break; }
      if (answer.status >= 500 || answer.status === 429) { say(answer.body.error || "电脑暂时无法记入", "error"); break; }
      setQueue(queue().filter((q) => q.id !== item.id));
      if (answer.status === 200 || answer.status === 201) {
        stored += 1;
      } else {
        refusedEntry(item, answer);
      }
    }
  } finally {
    flushing = false;
  }
  if (stored > 0) {
    say("已记入", "ok");
    await refresh();
  }
}

// A refused entry comes back into the form with the reason, so that nothing typed is lost.
function refusedEntry(item, answer) {
  if (!$("name").value && !$("amount").value) {
    $("name").value = item.name;
    $("amount").value = item.amount;
    $("category").value = item.category;
    $("date").value = item.date;
    $("member").value = item.member;
    $("remark").value = item.remark;
    const kind = item.kind === "收入" ? $("kind-income") : $("kind-expense");
    kind.checked = true;
  }
  say(answer.body.error || "电脑没有记入这条记录", "error");
  if (answer.body.suggestion) {
    $("suggestion-text").textContent = "建议改为: " + answer.body.suggestion;
    $("use-suggestion").onclick = () => {
      $("name").value = answer.body.suggestion;
      $("suggestion").hidden = true;
    };
    $("suggestion").hidden = false;
  }
}

async function save(event) {
  event.preventDefault();
  const entry = typedEntry();
  if (!entry.name) { say("请填写项目名称", "error"); return; }
  if (!entry.amount) { say("请填写金额", "error"); return; }
  if (editing) {
    try {
      const answer = await call("PUT", "/api/entries/" + encodeURIComponent(editing), entry);
      if (answer.status === 200) {
        clearForm();
        say("已修改", "ok");
        await refresh();
      } else {
        refusedEntry(entry, answer);
      }
    } catch (e) {
      say("电脑暂时无法连接, 修改没有发送", "error");
    }
    return;
  }
  entry.id = newId();
  setQueue(queue().concat([entry]));
  clearForm();
  await flush();
}

function startEdit(entry) {
  editing = entry.id;
  $("name").value = entry.name;
  $("amount").value = entry.amount;
  $("category").value = entry.category;
  $("date").value = entry.date;
  $("member").value = entry.member;
  $("remark").value = entry.remark;
  (entry.kind === "收入" ? $("kind-income") : $("kind-expense")).checked = true;
  $("cancel-edit").hidden = false;
  $("save").textContent = "保存修改";
  $("suggestion").hidden = true;
  say("正在修改: " + entry.name, "");
  window.scrollTo(0, 0);
}

async function removeEntry(entry) {
  if (!confirm("删除 " + entry.name + "? 删除的记录在电脑的回收站里")) return;
  try {
    const answer = await call("DELETE", "/api/entries/" + encodeURIComponent(entry.id));
    say(answer.status === 200 ? "已删除" : (answer.body.error || "没有删除"), answer.status === 200 ? "ok" : "error");
    await refresh();
  } catch (e) {
    say("电脑暂时无法连接, 没有删除", "error");
  }
}

function showLatest(entries) {
  const list = $("recent");
  while (list.firstChild) list.removeChild(list.firstChild);
  for (const entry of entries) {
    const item = document.createElement("li");
    if (entry.deleted) item.className = "deleted";
    const line = document.createElement("div");
    line.className = "line";
    const what = document.createElement("span");
    what.className = "what";
    what.textContent = entry.deleted ? "(已删除)" : entry.name;
    const money = document.createElement("span");
    money.className = "money";
    money.textContent = (entry.kind === "收入" ? "+" : "") + entry.amount + " 元";
    line.append(what, money);
    item.appendChild(line);
    if (!entry.deleted) {
      const meta = document.createElement("div");
      meta.className = "meta";
      meta.textContent = [entry.date, entry.category, entry.kind, entry.member, entry.remark].filter((t) => t).join(" · ");
      item.appendChild(meta);
    }
    if (entry.changeable) {
      const buttons = document.createElement("div");
      buttons.className = "buttons";
      const change = document.createElement("button");
      change.type = "button";
      change.textContent = "修改";
      change.addEventListener("click", () => startEdit(entry));
      const remove = document.createElement("button");
      remove.type = "button";
      remove.textContent = "删除";
      remove.addEventListener("click", () => removeEntry(entry));
      buttons.append(change, remove);
      item.appendChild(buttons);
    }
    list.appendChild(item);
  }
}

async function refresh() {
  try {
    if (!(await loadState())) return;
    const answer = await call("GET", "/api/entries");
    if (answer.status === 200) showLatest(answer.body.entries);
  } catch (e) {
    say("电脑暂时无法连接", "error");
  }
}

async function start() {
  $("pair-button").addEventListener("click", pair);
  $("entry").addEventListener("submit", save);
  $("category").addEventListener("change", showFigures);
  $("cancel-edit").addEventListener("click", () => { clearForm(); say("", ""); });
  $("date").value = todayText();
  showWaiting();
  if (!token()) { showPairing(); return; }
  showForm();
  await refresh();
  await flush();
}

window.addEventListener("online", flush);
setInterval(flush, RETRY_MS);
start();
