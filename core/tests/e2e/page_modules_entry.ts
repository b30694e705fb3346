// The page's document and printing modules and its file-drag registration, put on `window` for
// window tests and benchmarks that run them inside the real web view (no page of the program
// imports them yet).
import * as bankPacks from "@/lib/catalogue/bankPacks";
import * as commandApi from "@/lib/bridge/commandApi";
import * as documents from "@/lib/documents";
import * as domain from "@/lib/catalogue/domain";
import * as fileDrags from "@/lib/bridge/fileDrags";
import * as printing from "@/lib/printing";
import * as readiness from "@/lib/clients/readiness";

(window as unknown as Record<string, unknown>).__pageModules = {
  bankPacks,
  commandApi,
  documents,
  domain,
  fileDrags,
  printing,
  readiness,
};
