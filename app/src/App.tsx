export default function App() {
  return <div className="p-6">Веллумарк</div>;
}
