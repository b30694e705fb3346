// The page's document, printing and folder-export modules, its file-drag registration, its
// catalogue of banks and fields, its reminders, and the readers of a card's texts (phones, dates,
// versions, amounts and terms, file names, search, the personal-data check of the support page),
// for window tests and benchmarks that call them directly: inside the real web view, without going through a page, they appear on `window`
// (page_modules.mjs builds this file into one script); read in Node (catalogue.mjs and the tests
// that take a timing of the page), they are this module's export.
import * as commandApi from "@/lib/bridge/commandApi";
import * as fileDrags from "@/lib/bridge/fileDrags";
import * as bankPacks from "@/lib/catalogue/bankPacks";
import * as bankCatalogue from "@/lib/catalogue/bankCatalogue";
import * as coreFields from "@/lib/catalogue/coreFieldDefaults";
import * as fields from "@/lib/catalogue/fieldCatalogue";
import * as fieldFormat from "@/lib/catalogue/fieldFormat";
import * as rowValues from "@/lib/catalogue/rowValues";
import * as cardSearch from "@/lib/clients/cardSearch";
import * as clientCard from "@/lib/clients/clientCard";
import * as documentValues from "@/lib/clients/documentValues";
import * as readiness from "@/lib/clients/readiness";
import * as reminders from "@/lib/clients/reminders";
import * as requestText from "@/lib/clients/requestText";
import * as cardDocuments from "@/lib/documents/cardDocuments";
import * as documentPreview from "@/lib/documents/documentPreview";
import * as folderExport from "@/lib/documents/folderExport";
import * as documents from "@/lib/documents/generator";
import * as printing from "@/lib/documents/printing";
import * as dates from "@/lib/format/dates";
import * as fileNames from "@/lib/format/fileNames";
import * as html from "@/lib/format/html";
import * as phone from "@/lib/format/phone";
import * as unicodeSpace from "@/lib/format/unicodeSpace";
import * as version from "@/lib/format/version";
import * as usageEvents from "@/lib/support/usageEvents";
import * as supportRules from "@/pages/wishes/supportRules";

export const pageModules = {
  bankCatalogue,
  bankPacks,
  cardDocuments,
  cardSearch,
  clientCard,
  commandApi,
  coreFields,
  dates,
  documentPreview,
  documentValues,
  documents,
  fieldFormat,
  fields,
  fileDrags,
  fileNames,
  folderExport,
  html,
  phone,
  printing,
  readiness,
  reminders,
  requestText,
  rowValues,
  supportRules,
  unicodeSpace,
  usageEvents,
  version,
};

if (typeof window !== "undefined") {
  (window as unknown as Record<string, unknown>).__pageModules = pageModules;
}
