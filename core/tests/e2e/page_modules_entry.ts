// The page's document, printing and folder-export modules, its file-drag registration, its
// catalogue of banks and fields and its reminders, for window tests and benchmarks that call them
// directly: inside the real web view, without going through a page, they appear on `window`
// (page_modules.mjs builds this file into one script); read in Node (catalogue.mjs and the tests
// that take a timing of the page), they are this module's export.
import * as commandApi from "@/lib/bridge/commandApi";
import * as fileDrags from "@/lib/bridge/fileDrags";
import * as bankPacks from "@/lib/catalogue/bankPacks";
import * as bankCatalogue from "@/lib/catalogue/bankCatalogue";
import * as coreFields from "@/lib/catalogue/coreFieldDefaults";
import * as fields from "@/lib/catalogue/fieldCatalogue";
import * as readiness from "@/lib/clients/readiness";
import * as reminders from "@/lib/clients/reminders";
import * as folderExport from "@/lib/documents/folderExport";
import * as documents from "@/lib/documents/generator";
import * as printing from "@/lib/documents/printing";

export const pageModules = {
  bankCatalogue,
  bankPacks,
  commandApi,
  coreFields,
  documents,
  fields,
  fileDrags,
  folderExport,
  printing,
  readiness,
  reminders,
};

if (typeof window !== "undefined") {
  (window as unknown as Record<string, unknown>).__pageModules = pageModules;
}
