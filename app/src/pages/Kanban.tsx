// The board of client deals by stage. This first form only lists the stages; the board proper
// replaces it.
const stages = ["Новый", "Документы", "Пакет готов", "Подано в банки", "Одобрено", "Сделка"];

export default function Kanban() {
  return (
    <div className="flex h-full min-w-0 flex-col">
      <header className="px-6 py-4">
        <h1 className="text-xl font-semibold">Канбан</h1>
      </header>
      <div data-testid="kanban-board" className="flex min-h-0 flex-1 gap-3 overflow-x-auto p-6">
        {stages.map((stage) => (
          <section key={stage} className="w-60 shrink-0 rounded-lg border bg-card">
            <div className="col-head">
              <span className="micro">{stage}</span>
            </div>
          </section>
        ))}
      </div>
    </div>
  );
}
