// The bank library: every bank of the catalogue, whether its application form is connected, and,
// unfolded, the pack's edition, the form's structure and its blank. It reads the pack registry
// and changes nothing; it draws itself again when the registry announces new packs.
import { usePacksReloaded } from "@/lib/catalogue/usePacksReloaded";
import { banksWithPack } from "@/lib/catalogue/bankPacks";
import { bankCatalogue } from "@/lib/catalogue/bankCatalogue";
import { LibraryBankRow } from "./banks/LibraryBankRow";
import { ElectronicBanksGroup } from "./banks/ElectronicBanksGroup";

function SideCard({ title, children }: { title: string; children: string }) {
  return (
    <section className="rounded-lg border border-border bg-card p-4 shadow-xs">
      <h2 className="text-sm font-semibold">{title}</h2>
      <p className="mt-2 text-[13px] leading-5 text-muted-foreground">{children}</p>
    </section>
  );
}

/** The bank library page. */
export default function BanksPage() {
  usePacksReloaded();

  const connected = banksWithPack().length;
  const regular = bankCatalogue.filter((bank) => !bank.electronicGroup);
  const electronic = bankCatalogue.filter((bank) => bank.electronicGroup);

  return (
    <div className="h-full overflow-y-auto">
      <div className="flex flex-col gap-5 px-6 py-5">
        <header className="flex flex-col gap-1.5">
          <h1 className="text-xl font-semibold">Библиотека банков</h1>
          <p className="max-w-3xl text-sm text-muted-foreground">
            Анкеты и формы банков хранятся здесь. Когда банк меняет форму — библиотека обновляется
            сама, переустанавливать программу не нужно.
          </p>
        </header>

        <div className="flex flex-col gap-5 xl:grid xl:grid-cols-[minmax(0,1fr)_340px] xl:items-start">
          <section className="flex min-w-0 flex-col gap-2">
            <div className="flex items-center gap-2 pb-1">
              <h2 className="micro">Анкеты</h2>
              <span data-testid="banks-connected" className="badge-green">
                {connected} подключено
              </span>
              <span data-testid="banks-in-work" className="badge-gray">
                {bankCatalogue.length - connected} в работе
              </span>
            </div>
            {regular.map((bank) => (
              <LibraryBankRow key={bank.id} bank={bank} />
            ))}
            <ElectronicBanksGroup banks={electronic} />
            <p className="pt-2 text-[12px] leading-5 text-muted-foreground">
              Банки со статусом «в работе» — анкету разбираем, подключится обновлением библиотеки
              без переустановки. Нужен банк, которого нет, — напишите в разделе «Пожелания».
            </p>
          </section>

          <aside className="flex flex-col gap-4 xl:sticky xl:top-0">
            <SideCard title="Как обновляются анкеты">
              Раз в сутки — при запуске и пока приложение открыто — идёт проверка канала обновлений.
              Если банк выпустил новую редакцию анкеты, она заменяется автоматически, и вы видите
              это в программе: тост «Загружена новая анкета…», если приложение открыто, либо плашка
              «Загружены новые анкеты…» при следующем открытии. Пока программа не запущена,
              уведомления не приходят — фонового оповещения нет. Старые пакеты, уже сформированные
              клиентам, не трогаются.
            </SideCard>
            <SideCard title="Почему не «скачать с сайта банка»">
              У каждого банка свои поля и формулировки. Мы вручную сводим ≈60 анкетных полей клиента
              со всеми формами — именно поэтому генерация работает «одной кнопкой», а не копипастой.
            </SideCard>
          </aside>
        </div>
      </div>
    </div>
  );
}
