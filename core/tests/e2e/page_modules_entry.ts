// The page's document, printing and folder-export modules and its file-drag registration, put on
// `window` for window tests and benchmarks that call them directly inside the real web view,
// without going through a page.
import * as commandApi from "@/lib/bridge/commandApi";
import * as fileDrags from "@/lib/bridge/fileDrags";
import * as bankPacks from "@/lib/catalogue/bankPacks";
import * as domain from "@/lib/catalogue/domain";
import * as readiness from "@/lib/clients/readiness";
import * as folderExport from "@/lib/documents/folderExport";
import * as documents from "@/lib/documents/generator";
import * as printing from "@/lib/documents/printing";

(window as unknown as Record<string, unknown>).__pageModules = {
  bankPacks,
  commandApi,
  documents,
  domain,
  fileDrags,
  folderExport,
  printing,
  readiness,
};
