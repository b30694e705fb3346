// Constant domain tables shared by the pages: the deal stages in pipeline order, the bank
// catalogue in display order, and the core fields with their sample values. A bank's record holds
// every fact of the bank that the program keeps apart from its pack: the library, the generation
// page and the printed documents all read it from here.
import { coreFields, type FieldSection } from "./fieldCatalogue";

import type { ClientStage } from "@/lib/bridge/commandApi";

export type { ClientStage };

/** One stage of the deal pipeline. */
export interface DealStage {
  /** Stored stage text. */
  id: ClientStage;
  /** Russian label. */
  label: string;
}

/** The six stages; a stage's index decides forward and backward moves. */
export const dealStages: readonly DealStage[] = [
  { id: "new", label: "Новый" },
  { id: "documents", label: "Документы" },
  { id: "pack_ready", label: "Пакет готов" },
  { id: "submitted", label: "Подано в банки" },
  { id: "approved", label: "Одобрено" },
  { id: "deal", label: "Сделка" },
];

/** The Russian label of a stage; a text that is no stage stands for itself. */
export function stageLabel(stage: string): string {
  return dealStages.find((s) => s.id === stage)?.label ?? stage;
}

/** True when the text is one of the six stage ids. */
export function isClientStage(value: unknown): value is ClientStage {
  return typeof value === "string" && dealStages.some((s) => s.id === value);
}

/** The printed identity of a bank: the head of its anketa and the title of its consent. */
export interface BankDocMeta {
  /** Form line at the right of the head. */
  formCode: string;
  /** The anketa's title. */
  docTitle: string;
  /** Submission channel in the organisation line; empty for none. */
  channel: string;
  /** The consent's title. */
  consentTitle: string;
}

/** The title of the plain consent, which the banks without one of their own print too. */
export const plainConsentTitle = "Согласие на обработку персональных данных";
const consentWithCreditBureau =
  "Согласие на обработку персональных данных и запрос в бюро кредитных историй";

/** One bank of the catalogue. */
export interface BankInfo {
  /** Short lower-case ASCII id: the key of packs, readiness and documents. */
  id: string;
  /** Display name. */
  name: string;
  /** What the bank's package holds. */
  composition: string;
  /** Status label of the bank's form. */
  updated: string;
  /** Rollout group 1, 2 or 3; informational. */
  wave: 1 | 2 | 3;
  /** Number of consent documents printed; absent means 1. */
  consents?: number;
  /** The bank takes applications electronically. */
  acceptsElectronic: boolean;
  /** One-line status note. */
  reason: string;
  /** Why no blank of the bank's form can be opened. */
  originalNote?: string;
  /** The bank's own printed identity; absent: the documents print the default one. */
  printed?: BankDocMeta;
  /**
   * One of the large federal banks that take applications electronically, which the bank
   * library folds into a group of their own.
   */
  electronicGroup?: true;
}

const VTB_REASON =
  "онлайн-заявка на сайте банка vtb.ru, вход в заявку по коду из SMS (разбор 29.11)";
const VTB_ORIGINAL_NOTE =
  "ВТБ не публикует PDF-бланк анкеты: структура переписана с электронной формы заявки на сайте vtb.ru";

/** The 28 banks in display order. */
export const bankCatalogue: readonly BankInfo[] = [
  {
    id: "bspb",
    name: "БСПБ",
    composition: "анкета + согласие",
    updated: "обновлено 12.11",
    wave: 1,
    acceptsElectronic: false,
    reason: "онлайн-заявка на сайте есть; эл. анкета по ипотеке не подтверждена (проверка 01.12)",
    printed: {
      formCode: "БСПБ · анкета заёмщика",
      docTitle: "Анкета заёмщика",
      channel: "подача через брокерский кабинет",
      consentTitle: plainConsentTitle,
    },
  },
  {
    id: "vbrr",
    name: "ВБРР",
    composition: "анкета (с приложениями) + согласие",
    updated: "обновлено 12.11",
    wave: 1,
    acceptsElectronic: true,
    reason: "гибрид: онлайн-заявка на сайте, подпись анкеты — при обращении (разбор 29.11)",
    printed: {
      formCode: "ВБРР · анкета заёмщика",
      docTitle: "Анкета заёмщика",
      channel: "подача через брокерский портал",
      consentTitle: consentWithCreditBureau,
    },
  },
  {
    id: "sovcom",
    name: "Совкомбанк",
    composition: "анкета + согласие",
    updated: "обновлено 12.11",
    wave: 1,
    acceptsElectronic: true,
    reason: "онлайн-заявка + выпуск КЭП в анкете (разбор 29.11)",
    printed: {
      formCode: "Совкомбанк · анкета заёмщика",
      docTitle: "Анкета заёмщика",
      channel: "подача через кабинет брокера",
      consentTitle: plainConsentTitle,
    },
  },
  {
    id: "tkb",
    name: "ТКБ",
    composition: "анкета (полная)",
    updated: "обновлено 11.11",
    wave: 1,
    acceptsElectronic: true,
    reason: "онлайн-заявка + «безбумажный офис», эл. подпись (разбор 29.11)",
    printed: {
      formCode: "ТКБ · анкета заёмщика (полная)",
      docTitle: "Анкета заёмщика (полная)",
      channel: "подача через брокерский портал",
      consentTitle: plainConsentTitle,
    },
  },
  {
    id: "psb",
    name: "ПСБ",
    composition: "анкета + согласие",
    updated: "обновлено 10.11",
    wave: 1,
    acceptsElectronic: true,
    reason: "гибрид: можно заполнить онлайн, подтверждение оригинала — по e-mail (разбор 29.11)",
    printed: {
      formCode: "ПСБ · анкета заёмщика",
      docTitle: "Анкета заёмщика",
      channel: "подача через личный кабинет",
      consentTitle: consentWithCreditBureau,
    },
  },
  {
    id: "gpb",
    name: "Газпромбанк",
    composition: "анкета + согласие",
    updated: "в работе",
    wave: 2,
    acceptsElectronic: true,
    reason: "анкету пока не разбирали",
  },
  {
    id: "mkb",
    name: "МКБ",
    composition: "анкета + согласие",
    updated: "анкета 03.12",
    wave: 2,
    acceptsElectronic: true,
    reason: "анкета подключена 03.12 — заявление-анкета ред. с 15.05.2026",
  },
  {
    id: "absolut",
    name: "Абсолют Банк",
    composition: "анкета + согласие",
    updated: "анкета 01.12",
    wave: 2,
    acceptsElectronic: true,
    reason: "онлайн-заявка + веб-анкета в кредитном кабинете (проверено 01.12)",
  },
  {
    id: "rossiya",
    name: "Россия",
    composition: "анкета + согласие",
    updated: "проверяем критерий",
    wave: 2,
    acceptsElectronic: false,
    reason: "не подтверждён приём в эл. виде",
  },
  {
    id: "akbars",
    name: "Ак Барс",
    composition: "анкета + согласие",
    updated: "по спросу",
    wave: 3,
    acceptsElectronic: false,
    reason: "анкету не разбирали — ждём запроса из Татарстана",
  },
  {
    id: "uralsib",
    name: "Уралсиб",
    composition: "анкета + согласие",
    updated: "анкета 03.12",
    wave: 3,
    acceptsElectronic: false,
    reason: "анкета подключена 03.12 — форма 04072741",
  },
  {
    id: "zenit",
    name: "Зенит",
    composition: "анкета + согласие",
    updated: "по спросу",
    wave: 3,
    acceptsElectronic: false,
    reason: "анкету не разбирали — ждём запроса из СПб и Северо-Запада",
  },
  {
    id: "rncb",
    name: "РНКБ",
    composition: "анкета + согласие",
    updated: "по спросу",
    wave: 3,
    acceptsElectronic: false,
    reason: "анкету не разбирали — ждём запроса; Крым",
  },
  {
    id: "metinv",
    name: "Металлинвестбанк",
    composition: "анкета + 2 согласия + характеристика",
    updated: "анкета 01.12",
    wave: 3,
    consents: 2,
    acceptsElectronic: false,
    reason: "анкета подключена 01.12 — расшифрована по бланку с 01.03.2025",
  },
  {
    id: "tsentrinvest",
    name: "Центр-Инвест",
    composition: "анкета + согласие",
    updated: "ред. 28.09.2026",
    wave: 3,
    acceptsElectronic: false,
    reason: "ПАО КБ «Центр-инвест» — анкета подключена 30.11",
  },
  {
    id: "bjf",
    name: "БЖФ",
    composition: "анкета + согласие",
    updated: "по запросу тестировщика",
    wave: 3,
    acceptsElectronic: false,
    reason: "ипотечной анкеты нет — прислали форму потребкредитования (вопрос тестировщику)",
  },
  {
    id: "atb",
    name: "АТБ",
    composition: "анкета + согласие",
    updated: "анкета 30.11",
    wave: 3,
    acceptsElectronic: false,
    reason: "«Азиатско-Тихоокеанский Банк» — анкета подключена 30.11",
  },
  {
    id: "primsotsbank",
    name: "Примсоцбанк",
    composition: "анкета + согласие",
    updated: "ред. 16.02.2026",
    wave: 3,
    acceptsElectronic: false,
    reason: "короткая форма — анкета подключена 30.11",
  },
  {
    id: "severgazbank",
    name: "Севергазбанк",
    composition: "анкета + согласие",
    updated: "ред. 07.10.2025",
    wave: 3,
    acceptsElectronic: false,
    reason: "анкета подключена 30.11",
  },
  {
    id: "surgutneftegaz",
    name: "Сургутнефтегазбанк",
    composition: "анкета + согласие",
    updated: "анкета 30.11",
    wave: 3,
    acceptsElectronic: false,
    reason: "СНГБ — анкета подключена 30.11",
  },
  {
    id: "tatsotsbank",
    name: "Татсоцбанк",
    composition: "анкета + согласие",
    updated: "по запросу тестировщика",
    wave: 3,
    acceptsElectronic: false,
    reason: "анкеты нет — прислали только согласия (вопрос тестировщику)",
  },
  {
    id: "timerbank",
    name: "Тимер Банк",
    composition: "анкета + согласие",
    updated: "ред. 08.09.2025",
    wave: 3,
    acceptsElectronic: false,
    reason: "АО «Тимер Банк», Казань — анкета подключена 30.11",
  },
  {
    id: "akbprimorye",
    name: "АКБ Приморье",
    composition: "анкета + согласие",
    updated: "анкета 30.11",
    wave: 3,
    acceptsElectronic: false,
    reason: "Заявление-анкета заёмщика/поручителя — подключена 30.11",
  },
  {
    id: "sber",
    name: "Сбербанк",
    composition: "анкета + согласие (Домклик)",
    updated: "обновлено 12.11",
    wave: 1,
    acceptsElectronic: true,
    reason: "подача только электронно — Домклик (разбор 29.11)",
    originalNote:
      "Публичного оригинала нет: анкета за логином Домклика (запрос к форме отклонён WAF), структура не восстановлена",
    printed: {
      formCode: "ПАО Сбербанк · форма анкеты заёмщика (Домклик)",
      docTitle: "Анкета заёмщика",
      channel: "подача через Домклик",
      consentTitle: "Согласие на обработку персональных данных (ПАО Сбербанк / Домклик)",
    },
    electronicGroup: true,
  },
  {
    id: "vtb",
    name: "ВТБ",
    composition: "анкета + согласие",
    updated: "обновлено 12.11",
    wave: 1,
    acceptsElectronic: true,
    reason: VTB_REASON,
    originalNote: VTB_ORIGINAL_NOTE,
    printed: {
      formCode: "Банк ВТБ · анкета заёмщика (ипотечное кредитование)",
      docTitle: "Анкета заёмщика",
      channel: "подача через кабинет партнёра",
      consentTitle:
        "Согласие на обработку персональных данных и получение кредитного отчёта из бюро кредитных историй",
    },
    electronicGroup: true,
  },
  {
    id: "alfa",
    name: "Альфа-Банк",
    composition: "анкета + согласие",
    updated: "анкета 03.12",
    wave: 2,
    acceptsElectronic: true,
    reason: "анкета подключена 03.12 — Версия №15 (распоряжение №900 от 01.06.2022)",
    electronicGroup: true,
  },
  {
    id: "domrf",
    name: "Дом.РФ",
    composition: "анкета + согласие",
    updated: "в работе",
    wave: 2,
    acceptsElectronic: true,
    reason: "публичной анкеты на сайте нет (проверено 03.12) — ждём бланк",
    electronicGroup: true,
  },
  {
    id: "tbank",
    name: "Т-Банк",
    composition: "анкета + согласие",
    updated: "в работе",
    wave: 2,
    acceptsElectronic: true,
    reason:
      "публичной анкеты нет — только онлайн-заявка (проверено 03.12), структура не расшифрована",
    electronicGroup: true,
  },
];

/** A core field with the figures the readiness counters and the generation page need. */
export interface CoreFieldDefault {
  /** Field id. */
  id: string;
  /** Field label. */
  label: string;
  /** Field section. */
  section: FieldSection;
  /** Sample value, when the field has one. */
  defaultValue?: string;
}

/** The 29 core fields in catalogue order. */
export const coreFieldDefaults: readonly CoreFieldDefault[] = coreFields.map((f) =>
  f.defaultValue === undefined
    ? { id: f.id, label: f.label, section: f.section }
    : { id: f.id, label: f.label, section: f.section, defaultValue: f.defaultValue },
);
