// The settings page's fixed texts: updates of the bank forms (with when the library was last
// checked, and the new forms it brought that were refused), privacy, and what the program is.
import { useSyncExternalStore } from "react";
import { Info, RefreshCcw, ShieldCheck } from "lucide-react";

import { bankDisplayName } from "@/lib/catalogue/bankCatalogue";
import { refusedPacks } from "@/lib/catalogue/bankPacks";
import { packCheckBadge, readPackCheck, subscribePackCheck } from "@/lib/catalogue/packCheck";
import { refusedPackWords } from "@/lib/catalogue/refusedPackWords";
import { usePacksReloaded } from "@/lib/catalogue/usePacksReloaded";
import { SettingsSection } from "./SettingsSection";

/** The library's badge: the day of the last check that reached the maker's shelf, or why none. */
function PackCheckBadge() {
  // The stored text stands for the checks, so an unchanged store gives the same snapshot.
  const stored = useSyncExternalStore(subscribePackCheck, () => JSON.stringify(readPackCheck()));
  const badge = packCheckBadge(JSON.parse(stored));
  return <span className={badge.className}>{badge.text}</span>;
}

/** The packs the last check brought that the page refused, each with the form that prints instead. */
function RefusedPacks() {
  usePacksReloaded();
  const refused = refusedPacks();
  if (refused.length === 0) return null;
  return (
    <ul data-testid="refused-packs" className="mt-2 flex flex-col gap-1.5">
      {refused.map((pack) => {
        const words = refusedPackWords(pack);
        return (
          <li
            key={pack.bankId}
            className="rounded-md border border-[#fab005]/60 bg-[#fff9db] px-3 py-2 text-[12px] leading-5 text-[#7a5b00]"
          >
            <b>{bankDisplayName(pack.bankId)}.</b>{" "}
            <span className="break-words">{words.refused}</span>{" "}
            <span className="font-medium">{words.instead}</span>
          </li>
        );
      })}
    </ul>
  );
}

const privacy: readonly [string, string][] = [
  ["#12b886", "База клиентов — локальный файл vellumark.db на этом ПК (шифрование — в планах)"],
  [
    "#12b886",
    "Данные клиентов не уходят к разработчику: наружу уходят только технические данные (IP, идентификатор устройства) — для защиты от злоупотреблений и ответов на обращения",
  ],
  [
    "#12b886",
    "Программа работает без интернета — в сеть она выходит только для раздела «Поддержка» и обновлений анкет банков",
  ],
  [
    "#fab005",
    "Собираем анонимную статистику действий (какие кнопки нажимают) — без имён, содержимого карточек и данных клиентов",
  ],
];

export function InfoSections() {
  return (
    <>
      <SettingsSection icon={RefreshCcw} title="Обновления">
        <div className="flex items-center justify-between rounded-md border border-border px-3 py-2 text-sm">
          Библиотека анкет — автоматически
          <PackCheckBadge />
        </div>
        <RefusedPacks />
        <p className="mt-2 text-[12px] text-muted-foreground">
          Проверка раз в сутки. Обновление скачивает только изменившиеся формы банков и не трогает
          уже сформированные пакеты клиентов.
        </p>
      </SettingsSection>
      <SettingsSection icon={ShieldCheck} title="Приватность">
        <ul className="flex flex-col gap-1.5 text-[12.5px]">
          {privacy.map(([colour, text]) => (
            <li key={text} className="flex gap-2">
              <span
                aria-hidden="true"
                className="mt-1.5 size-2 shrink-0 rounded-full"
                style={{ backgroundColor: colour }}
              />
              {text}
            </li>
          ))}
        </ul>
      </SettingsSection>
      <SettingsSection icon={Info} title="О программе" className="md:col-span-2">
        <div className="text-sm font-semibold">Веллумарк · приложение для Linux</div>
        <p className="mt-1 text-[13px] text-muted-foreground">
          Карточки клиентов и база — на этом компьютере. Документы и PDF сохраняются в папку,
          которую вы указали в настройках: локально или, например, на Яндекс.Диске.
        </p>
        <div className="mt-3 flex flex-col gap-1 border-t border-border pt-3 text-[12px] text-muted-foreground">
          <p>
            <b>Назначение:</b> настольное приложение для ипотечных брокеров — учёт клиентов,
            хранение документов, анкеты банков, формирование и печать пакетов документов. Работает
            локально, без интернета, кроме раздела «Поддержка» и обновлений анкет банков.
          </p>
          <p>
            <b>Режим работы:</b> пн–пт, 09:00–18:00 (МСК)
          </p>
          <p>
            <b>Вопросы и пожелания:</b> раздел «Поддержка» приложения
          </p>
          <p>
            Персональные данные клиентов обрабатываются локально на вашем устройстве и не передаются
            разработчику (152-ФЗ).
          </p>
        </div>
      </SettingsSection>
    </>
  );
}
